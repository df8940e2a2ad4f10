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
  const auto matters = [kept](uint32_t blk) { return blk == kept || IsSelected(blk); };
  const uint32_t blk = FirstDisplacedBlock(map, bad, limit, matters);
  if (blk == kNoBlock) return false;
  return BadBlockMgr::FailDut(dut, 1, "Block %d lands on block %d, which is not free for it on Skt%d", blk,
                              map[blk], SocketOf(dut));
}
