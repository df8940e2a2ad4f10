// The schemes whose sixteen partitions are given in blocks, by settings that are all required.
#pragma once

#include <cstdint>

#include "bbm/partition/PartitionMarks.h"
#include "bbm/partition/PartitionSkip.h"
#include "bbm/skip/BBMgr_Qualcomm.h"

// The used partitions come first, in ascending order. Whatever is not their image leaves the program
// selection; nothing joins it.
class MultiPartitionSkip : public PartitionSkip<BBMgr_Qualcomm> {
 public:
  using PartitionSkip::PartitionSkip;

 protected:
  static constexpr uint32_t kPartitions = 16;

  void ReadPartitions() override;
  void SetSelection() override;

  // Reads the settings of the partition with this number, counted from 1.
  virtual PartitionRange ReadPartition(uint32_t number) { return PartitionRange::Read("QMP", number); }
  virtual void CommitSelection() { Host().BlockSelCommit(); }

  bool HasSmallPages() const { return m_page_size <= 512; }

 private:
  void RequireAscendingLayout();
};

// Any of the partitions may be used, in any order. Their images are selected, whatever the user chose, and
// nothing else is.
class AnyOrderPartitionSkip : public MultiPartitionSkip {
 public:
  using MultiPartitionSkip::MultiPartitionSkip;

 protected:
  void SetSelection() override;
};
