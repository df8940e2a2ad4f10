#include "bbm/partition/PartitionMap.h"

#include <algorithm>

#include "bbm/BadBlockMgr.h"

Text PartitionSettingName(const char* family, uint32_t number, const char* field) {
  return Format("%s Partition %d %s", family, number, field);
}

PartitionRange PartitionRange::Read(const char* family, uint32_t number, uint32_t unit) {
  const auto setting = [&](const char* field) {
    return BadBlockMgr::SFValueGetPrivate(PartitionSettingName(family, number, field));
  };
  PartitionRange partition;
  partition.start = partition.image_start = setting("Start") / unit;
  partition.end = setting("End") / unit;
  partition.length = DivideRoundingUp(setting("Length"), unit);
  return partition;
}

void PartitionRange::RequireRoomForImage(uint32_t dev_blocks, Where where) const {
  if (uint64_t{start} + length > std::min<uint64_t>(uint64_t{end} + 1, dev_blocks)) {
    Raise(ERR_GENERAL, kPartitionLengthInvalid, where);
  }
}

void PartitionMap::Resize(uint32_t count, Where where) {
  m_partitions.Take(count, {}, "Too many partitions.", where);
}

bool PartitionMap::HoldsImageBlock(uint32_t logical) const {
  return std::ranges::any_of(*this, [&](const auto& each) { return each.HoldsImageBlock(logical); });
}

void PartitionMap::DeselectAllButImage(uint32_t first, uint32_t end) const {
  for (uint32_t logical = first; logical < end; ++logical) {
    if (!HoldsImageBlock(logical)) SelectBlock(logical, false);
  }
}

uint32_t PartitionMap::IntruderStart(const PartitionRange& partition) const {
  uint32_t lowest = kNoBlock;
  for (const PartitionRange& other : *this) {
    if (other.start > partition.start && other.start <= partition.end) lowest = std::min(lowest, other.start);
  }
  return lowest;
}

bool PartitionMap::PushesIntoIntruder(const PartitionRange& partition, BadBlockList bad) const {
  const uint32_t intruder = IntruderStart(partition);
  if (intruder == kNoBlock) return false;
  // Image blocks from the intruder's start on belong to both, and are placed as the intruder's.
  const uint32_t room = intruder - partition.start;
  return bad.CountIn(partition.start, intruder) > room - std::min(room, partition.length);
}

void PartitionMap::MapSkipping(Dut dut, const PartitionRange& partition, BadBlockList bad) {
  const uint32_t lead = partition.image_start - partition.start;
  const uint32_t end = std::min(std::max(partition.end + 1, partition.ImageEnd()), m_dwBlockMap.size());
  for (uint32_t logical = partition.start; logical < end; ++logical) {
    // A spare must not displace the image block of a partition that overlaps this one.
    if (!partition.HoldsImageBlock(logical) && HoldsImageBlock(logical)) continue;
    m_dwBlockMap[dut][logical] = logical < lead ? kNoBlock : bad.Skip(logical - lead, partition.start);
  }
}
