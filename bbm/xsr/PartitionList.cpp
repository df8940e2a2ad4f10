#include "bbm/xsr/PartitionList.h"

#include <algorithm>

#include "bbm/BadBlockMgr.h"

namespace xsr {
namespace {

constexpr char kFamily[] = "Partition";

void PostLastPartition(uint32_t count, const Partition& last) {
  Log("Partition info number is %d \n", count);
  Log("Last partition info = %d, ID = %4X, Attribute = %4X, Start = %4X, m_Length = %4X, \n", count, last.id,
      last.attribute, last.start, last.length);
}

}  // namespace

Partition ReadPartition(const char* family, uint32_t number) {
  const auto read = [&](const char* field) {
    return BadBlockMgr::SFValueGetPrivate(Format("%s %d %s", family, number, field));
  };
  return {.id = read("ID"), .attribute = read("Attribute"), .start = read("Start"), .length = read("Length")};
}

void PartitionList::ReadUntilMissing() {
  uint32_t read = 0;
  uint32_t counted = 1;
  try {
    for (; read < kMaxPartitions; ++read) {
      m_entries[read] = ReadPartition(kFamily, read + 1);
      if (m_entries[read].start != 0 && m_entries[read].length != 0) ++counted;
    }
  } catch (...) {  // what the host throws is its own affair
    PostLastPartition(read, read != 0 ? m_entries[read - 1] : Partition{});
  }
  m_partition_num = std::min(counted, read);
  dbgprintf("m_partition_num = %d\n", m_partition_num);
}

void PartitionList::ReadCounted() {
  const uint32_t count = BadBlockMgr::SFValueGetPrivate("NumOfPartEntry");
  if (count > kMaxPartitions) Raise(ERR_CONFIG, Format("NumOfPartEntry is larger than %d", kMaxPartitions));
  for (uint32_t i = 0; i < count; ++i) m_entries[i] = ReadPartition(kFamily, i + 1);
  m_partition_num = count;
}

}  // namespace xsr
