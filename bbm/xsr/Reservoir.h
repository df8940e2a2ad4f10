// An XSR reservoir: special blocks at both ends, and the replacements growing towards each other.
//
//   | locked area | unlocked area | low special | replacements ->   <- replacements | high special |
//                                 ^ m_usRBAStartNo
//
// The unlocked area is replaced from below, the locked area from above. Only good blocks are handed out.
#pragma once

#include <cstdint>

#include "bbm/BadBlockList.h"
#include "bbm/ReservedArea.h"

namespace xsr {

// Blocks `first` to `end` - 1.
struct BlockRange {
  uint32_t first = 0;
  uint32_t end = 0;

  bool Contains(uint32_t block) const { return block >= first && block < end; }
};

// How many blocks are set aside at each end. The last two low ones are the unlocked area's partition
// control blocks (PCB), and the high ones the locked area's.
struct SpecialBlocks {
  uint32_t low = 0;
  uint32_t high = 0;

  uint32_t Count() const { return low + high; }
};

inline constexpr SpecialBlocks kGbbm2Blocks = {.low = 2, .high = 1};
inline constexpr SpecialBlocks kGbbm22Blocks = {.low = 4, .high = 2};

struct Reservoir : ReservedArea {
  // The seven checks of a reservoir at the device's end; each raises ERR_GENERAL.
  void CheckAreas(uint32_t image_blocks, uint32_t dev_blocks, Where where = Where::current()) const;
  // The bad blocks that the reservoir can take. Raises ERR_CONFIG when even the special blocks do not fit.
  uint32_t Capacity(Where where = Where::current()) const;

  uint32_t End() const { return m_usRBAStartNo + m_usRBABlkAmount; }
  BlockRange LockedArea() const;
  BlockRange UnlockedArea() const;

  // Special block `k`: the low ones counted upwards, then the high ones counted downwards.
  uint32_t SpecialBlock(BadBlockList bad, uint32_t k) const;
  // The first (`n` = 0) or second PCB block of an area.
  uint32_t UnlockedPcbBlock(BadBlockList bad, uint32_t n) const;
  uint32_t LockedPcbBlock(BadBlockList bad, uint32_t n) const;

  // Gives each bad block of the two areas its replacement. False when the two ends have met, which takes
  // more listed blocks than Capacity.
  bool CalculateReplacementBlks(BadBlockList bad) const;

  SpecialBlocks m_special;
  uint32_t m_first_replaced_blk = 0;  // bad blocks below it are not this reservoir's business
  uint32_t m_UnlockedAreaStartBlk = 0;
};

}  // namespace xsr
