#pragma once

#include "bbm/BadBlockMgr.h"

// Logical block n goes to the n-th good block of each socket. The base of most skipping schemes.
class BBMgr_Skip : public BadBlockMgr {
 public:
  using BadBlockMgr::BadBlockMgr;
  ~BBMgr_Skip() override;

  PerDut<uint32_t> BlockNumTranslate(uint32_t logical) override { return BlockNumTranslate(logical, 0); }
  // The image's blocks, as far as a device with the most bad blocks allowed still holds them.
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }

  // Skips the bad blocks from `start` on.
  virtual PerDut<uint32_t> BlockNumTranslate(uint32_t logical, uint32_t start);
};
