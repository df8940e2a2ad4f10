#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"
#include "bbm/ReservedArea.h"

// The base of the schemes that leave good blocks where they are, and send each bad block's data to a block of
// the RBA. As it stands, the logical blocks are the user blocks.
class RbaScheme : public BadBlockMgr, protected ReservedArea {
 public:
  using BadBlockMgr::BadBlockMgr;

  // The base's, with a limit of no bad blocks: a scheme sets its own once it has checked its RBA.
  void Initialize() override;
  // The base's checks, then BMPBufferGenerate for every DUT.
  bool BadBlocksReadNotify() override;
  PerDut<uint32_t> BlockNumTranslate(uint32_t logical) override { return Replaced(UserBlockPlace(logical)); }
  uint32_t NumBlocksProgGet() override { return m_usUserBlkAmount; }
  uint32_t NumBlocksReadGet() override { return m_usUserBlkAmount; }

 protected:
  // Gives a DUT's bad blocks their replacements and composes its pages, or fails it. True: the host said
  // stop.
  virtual bool BMPBufferGenerate(Dut dut) = 0;

  // Reads and posts the three area settings (a missing one is 0), checks them, and counts the user blocks.
  virtual void ReadLayout();
  // Refuses a page without room for what the scheme composes.
  void RequirePageSize(uint32_t main_bytes = 512, uint32_t spare_bytes = 16,
                       Where where = Where::current()) const;
  // Refuses a block that is too short for it.
  void RequirePagesPerBlock(uint32_t pages, Where where = Where::current()) const;
  // Posts the size of `blocks` blocks as the maximum, and refuses a larger image.
  void LimitUserData(uint32_t blocks) const;

  // Replaces the DUT's bad blocks below `end` with the RBA's good blocks, upwards from behind its first
  // `set_aside`. Fails the DUT when they run out. True: the host said stop.
  bool ReplaceFromRba(Dut dut, uint32_t set_aside, uint32_t end = kNoBlock);
  // `block` on the DUTs where it is good, its replacement on the others.
  PerDut<uint32_t> Replaced(uint32_t block);

  // Where a block lands that skips the bad blocks from `start` on; kNoBlock, which is no place, when it is
  // pushed to `end`.
  uint32_t SkipWithin(Dut dut, uint32_t block, uint32_t start, uint32_t end);

  uint32_t m_usUserBlkAmount = 0;
};
