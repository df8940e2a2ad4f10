#pragma once

#include <cstdint>

#include "bbm/partition/PartitionSkip.h"
#include "bbm/skip/BBMgr_Skip.h"

// Skips inside "SMP Partition Number" partitions that are given in pages. The spares of each leave the
// program selection; a block outside all partitions keeps the user's choice, and has no place on the device.
class PagePartitionSkip : public PartitionSkip<BBMgr_Skip> {
 public:
  using PartitionSkip::PartitionSkip;

 protected:
  void ReadPartitions() override;
  void SetSelection() override;

  virtual uint32_t MaxPartitions() const { return 16; }
};
