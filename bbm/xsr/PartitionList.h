// The partitions of an "XSRPARTI" sector, as the settings give them.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "bbm/xsr/XsrSectors.h"

namespace xsr {

// Reads "`family` `number` ID", "... Attribute", "... Start" and "... Length", which are all required.
Partition ReadPartition(const char* family, uint32_t number);

class PartitionList {
 public:
  // Reads "Partition 1 ID" and so on, up to the first missing setting, and posts what it found. The list
  // keeps the first of them: one, and one more for each with a start and a length other than 0.
  void ReadUntilMissing();
  // Reads exactly "NumOfPartEntry" partitions. Raises ERR_CONFIG for more than kMaxPartitions.
  void ReadCounted();

  std::span<const Partition> Entries() const { return std::span(m_entries).first(m_partition_num); }
  std::span<Partition> Entries() { return std::span(m_entries).first(m_partition_num); }

 private:
  std::array<Partition, kMaxPartitions> m_entries;
  uint32_t m_partition_num = 0;
};

}  // namespace xsr
