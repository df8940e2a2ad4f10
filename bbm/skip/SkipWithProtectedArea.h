#pragma once

#include "bbm/skip/BBMgr_Skip.h"

// Plain skipping on devices with 64 spare words, except in one area: a bad block there is not skipped, and
// fails its socket as soon as it is reported.
class SkipWithProtectedArea : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BBMgr_Skip;

  void Initialize() override;
  // Non-zero when the host said stop.
  int ReportBadBlock(DutMask duts, uint32_t blk) override;

 protected:
  // The name for the debug console.
  virtual const char* ClassName() const = 0;

  uint32_t m_ProtStart = 0;
  uint32_t m_ProtCount = 0;
};
