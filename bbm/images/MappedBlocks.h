// Filling and judging a block map that settings and bad blocks shape together.
#pragma once

#include <cstdint>
#include <span>

#include "bbm/BadBlockMgr.h"

// Maps the logical blocks `first` to `end` - 1 to the good blocks from `from` on, and returns the block after
// the last one taken. Knows nothing of the device's end.
uint32_t MapOntoGoodBlocks(HostArray<uint32_t>& map, uint32_t first, uint32_t end, BadBlockList bad,
                           uint32_t from);

// Whether `map` puts `logical` where it has no place of its own: on a bad block, at `limit` or above, or on
// the place of another block that outranks it there. Only a block for which `claims(block)` holds outranks
// others: one that does not claim its place, or the higher of two that do. `claims` is asked only where
// blocks share a place.
template <class Claims>
bool IsDisplaced(std::span<const uint32_t> map, BadBlockList bad, uint32_t limit, uint32_t logical,
                 Claims claims) {
  const uint32_t place = map[logical];
  if (place >= limit || bad.Contains(place)) return true;
  for (uint32_t other = 0; other < map.size(); ++other) {
    if (other == logical || map[other] != place || !claims(other)) continue;
    if (other < logical || !claims(logical)) return true;
  }
  return false;
}

// The `claims` of a block that holds its place while it is selected.
inline bool IsSelectedBlock(uint32_t logical) { return IsSelected(logical); }
