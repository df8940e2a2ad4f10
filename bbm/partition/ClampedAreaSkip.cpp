#include "bbm/partition/ClampedAreaSkip.h"

#include <algorithm>

void ClampedAreaSkip::Initialize() {
  BBMgr_Skip::Initialize();
  m_partitions = AreaTable::Adjoining(PartitionStarts(), m_dev_blocks);
}

bool ClampedAreaSkip::BadBlocksReadNotify() {
  if (BBMgr_Skip::BadBlocksReadNotify()) return true;
  if (PartitionStarts().back() > m_dev_blocks) Raise(ERR_CHECK_FAILED, "assert failed: endPart<m_dev_blocks");

  for (const Dut dut : kAllDuts) {
    for (uint32_t index = 0; index < m_partitions.size() && IsActive(dut); ++index) {
      if (!LosesData(m_partitions[index], dut)) continue;
      FailDut(dut, 1, "Not enough blocks in partition %d on DUT%d \n", index, SocketOf(dut));
    }
  }
  return false;
}

bool ClampedAreaSkip::LosesData(const Area& partition, Dut dut) {
  const uint32_t end = std::min(partition.end, NumBlocksProgGet());
  for (uint32_t logical = partition.RoomEnd(BadBlocks(dut)); logical < end; ++logical) {
    if (IsSelected(logical) && ImageBlockHasData(logical)) return true;
  }
  return false;
}

PerDut<uint32_t> ClampedAreaSkip::BlockNumTranslate(uint32_t logical) {
  const Area& partition = m_partitions.Of(logical);
  return ForEachDut(
      [&](Dut dut) { return std::min(partition.Place(logical, BadBlocks(dut)), partition.end - 1); });
}

BadBlockMgr::PageData ClampedAreaSkip::PageDataGet(uint32_t blk, uint32_t page, ImagePageInfo& info) {
  PageData data = BBMgr_Skip::PageDataGet(blk, page, info);
  for (const Dut dut : kAllDuts) {
    if (blk < m_partitions.Of(blk).RoomEnd(BadBlocks(dut)) || !IsActive(dut)) continue;
    data.mode = DATA_MODE_SET;
    data.dut[dut] = {};
  }
  return data;
}

// Where a partition's last block is bad, the blocks without room would take the blank check to its mark.
bool ClampedAreaSkip::BBMDisturbBlankCheck() {
  return std::ranges::any_of(m_partitions, [&](const Area& partition) {
    return std::ranges::any_of(kAllDuts, [&](Dut dut) { return BadBlocks(dut).Contains(partition.end - 1); });
  });
}
