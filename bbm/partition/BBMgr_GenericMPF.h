#pragma once

#include "bbm/partition/MultiPartitionSkip.h"

// Skips inside up to sixteen partitions in any order. Only small pages have special marks.
class BBMgr_GenericMPF : public AnyOrderPartitionSkip {
 public:
  using AnyOrderPartitionSkip::AnyOrderPartitionSkip;
  ~BBMgr_GenericMPF() override;

 protected:
  MarkTable MakeMarkTable() override;
};
