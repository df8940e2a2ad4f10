// Filling and judging a block map that settings and bad blocks shape together.
#pragma once

#include <cstdint>
#include <span>

#include "bbm/BadBlockMgr.h"

// Maps the logical blocks `first` to `end` - 1 to the good blocks from `from` on, and returns the block after
// the last one taken. Knows nothing of the device's end.
uint32_t MapOntoGoodBlocks(HostArray<uint32_t>& map, uint32_t first, uint32_t end, BadBlockList bad,
                           uint32_t from);

// Fails an active socket when a selected block of `map` lands on a bad block, on the place of another one,
// or at `limit` or above. The logical block `kept` holds its place even when it is not selected. True: the
// host said stop.
bool CheckBlockMap(Dut dut, std::span<const uint32_t> map, BadBlockList bad, uint32_t limit,
                   uint32_t kept = kNoBlock);
