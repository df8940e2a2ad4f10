// Filling and judging a block map that settings and bad blocks shape together.
#pragma once

#include <cstdint>
#include <span>

#include "bbm/BadBlockMgr.h"

// Maps the logical blocks `first` to `end` - 1 to the good blocks from `from` on, and returns the block after
// the last one taken. Knows nothing of the device's end.
uint32_t MapOntoGoodBlocks(HostArray<uint32_t>& map, uint32_t first, uint32_t end, BadBlockList bad,
                           uint32_t from);

// The first block that `map` puts on a bad block, on the place of another one, or at `limit` or above; else
// kNoBlock. Only blocks for which `matters(logical)` holds count, and it is asked only where one is in doubt.
template <class Matters>
uint32_t FirstDisplacedBlock(std::span<const uint32_t> map, BadBlockList bad, uint32_t limit,
                             Matters matters) {
  HostArray<uint32_t> holders;
  holders.Take(limit, kNoBlock);
  for (uint32_t logical = 0; logical < map.size(); ++logical) {
    const uint32_t place = map[logical];
    const bool usable = place < limit && !bad.Contains(place);
    if (!usable || holders[place] != kNoBlock) {
      if (!matters(logical)) continue;
      if (!usable || matters(holders[place])) return logical;
    }
    holders[place] = logical;
  }
  return kNoBlock;
}

// Fails an active socket on which a selected block is displaced in that way. The logical block `kept` holds
// its place even when it is not selected. True: the host said stop.
bool CheckBlockMap(Dut dut, std::span<const uint32_t> map, BadBlockList bad, uint32_t limit,
                   uint32_t kept = kNoBlock);
