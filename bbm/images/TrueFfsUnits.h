// How TrueFFS divides a device's partitions into units, which are one block each.
#pragma once

#include <cstdint>
#include <span>

#include "bbm/Bytes.h"

inline constexpr uint32_t kTrueFfsPartitions = 16;

// A partition as the job describes it.
struct TrueFfsPartition {
  static constexpr uint32_t kUnused = 0xFFFFFFFF;

  uint32_t start = 0;
  uint32_t end = 0;        // its last block
  uint32_t length = 0;     // its virtual units
  uint32_t attribute = 0;  // from the low byte up: transfer, spare and quick-mount units

  bool IsUsed() const { return start != kUnused; }
  uint32_t Size() const { return end - start + 1; }
};

// A partition as it lies on one device.
struct TrueFfsUnits {
  static constexpr uint32_t kRecordBytes = 32;

  TrueFfsUnits() = default;
  // The partition on a device without bad blocks, with the transfer units that the job asks for.
  explicit TrueFfsUnits(const TrueFfsPartition& partition);

  uint32_t WithoutTransfer() const { return m_VirtualU + m_SpareU + m_QuickMountU; }
  uint32_t Count() const { return WithoutTransfer() + m_TransferU; }
  // Writes the eight values that follow, in their order, each as a u32 LE.
  void PutRecord(Bytes record) const;

  uint32_t m_TotalGU = 0;
  uint32_t m_VirtualU = 0;
  uint32_t m_TransferU = 0;
  uint32_t m_SpareU = 0;
  uint32_t m_QuickMountU = 0;
  uint32_t m_FirstU = 0;    // the block after the quick-mount units
  uint32_t m_LastU = 0;     // the block of the last unit
  uint32_t m_FirstQMU = 0;  // where the partition starts
};

// Shares what TrueFFS leaves free of a device among the used partitions (two or more), as transfer units in
// proportion to their other units. False: the bad blocks exceed it, and nothing was left to share.
bool UpdateTransferUnits(std::span<TrueFfsUnits> used, uint32_t dev_blocks, uint32_t bad_blocks);
