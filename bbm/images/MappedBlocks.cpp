#include "bbm/images/MappedBlocks.h"

uint32_t MapOntoGoodBlocks(HostArray<uint32_t>& map, uint32_t first, uint32_t end, BadBlockList bad,
                           uint32_t from) {
  for (uint32_t blk = first; blk < end; ++blk) {
    map[blk] = bad.GoodUp(from);
    if (map[blk] != kNoBlock) from = map[blk] + 1;
  }
  return from;
}

bool CheckBlockMap(Dut dut, std::span<const uint32_t> map, BadBlockList bad, uint32_t limit, uint32_t kept) {
  if (!IsActive(dut)) return false;
  HostArray<bool> taken;
  taken.Take(limit, false);
  for (uint32_t blk = 0; blk < map.size(); ++blk) {
    if (blk != kept && !IsSelected(blk)) continue;
    const uint32_t place = map[blk];
    if (place >= limit || bad.Contains(place) || std::exchange(taken[place], true)) {
      return BadBlockMgr::FailDut(dut, 1, "Block %d lands on block %d, which is not free for it on Skt%d",
                                  blk, place, SocketOf(dut));
    }
  }
  return false;
}
