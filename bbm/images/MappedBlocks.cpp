#include "bbm/images/MappedBlocks.h"

uint32_t MapOntoGoodBlocks(HostArray<uint32_t>& map, uint32_t first, uint32_t end, BadBlockList bad,
                           uint32_t from) {
  for (uint32_t blk = first; blk < end; ++blk) {
    map[blk] = bad.GoodUp(from);
    if (map[blk] != kNoBlock) from = map[blk] + 1;
  }
  return from;
}
