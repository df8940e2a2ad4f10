#include "bbm/partition/ClampedAreaSkip.h"

#include <algorithm>

void ClampedAreaSkip::Initialize() {
  BBMgr_Skip::Initialize();
  m_partitions = AreaTable::Adjoining(PartitionStarts(), m_dev_blocks);
}

bool ClampedAreaSkip::BadBlocksReadNotify() {
  if (BBMgr_Skip::BadBlocksReadNotify()) return true;
  if (PartitionStarts().back() > m_dev_blocks) Raise(ERR_CHECK_FAILED, "assert failed: endPart<m_dev_blocks");
  return false;
}

PerDut<uint32_t> ClampedAreaSkip::BlockNumTranslate(uint32_t logical) {
  const Area& partition = m_partitions.Of(logical);
  return ForEachDut(
      [&](Dut dut) { return std::min(partition.Place(logical, BadBlocks(dut)), partition.end - 1); });
}

DutMask ClampedAreaSkip::DutsWithoutPlace(uint32_t logical) {
  return m_partitions.Of(logical).PushedOut(logical, [this](Dut dut) { return BadBlocks(dut); });
}
