#include "bbm/replacement/RbaMapInImage.h"

#include <algorithm>

bool RbaMapInImage::BadBlocksReadNotify() {
  bool stop = BadBlockMgr::BadBlocksReadNotify();
  if (!stop) {
    for (const Dut dut : kAllDuts) {
      stop |= OutnumbersRba(dut) && FailDut(dut, 1, "too many bad block, %d bad block in socket %d \n",
                                            BadBlocks(dut).Count(), SocketOf(dut));
    }
  }
  AdjustSelection();
  if (stop) return true;

  for (const Dut dut : kAllDuts) stop |= BMPBufferGenerate(dut);
  return stop;
}

void RbaMapInImage::RequireGoodMapBlocks(uint32_t blocks) {
  m_needed_good_blk_start = 0;
  m_needed_good_blk_size = blocks;
}

void RbaMapInImage::TakeMap(uint32_t bytes, const char* no_page_memory, Where where) {
  m_FSMap.Take(bytes, 1, kNoMapMemory, where);
  m_FSMapPage.Take(m_page_sz_bytes, 1, no_page_memory, where);
}

void RbaMapInImage::PostAndCheckLayout(RbaEnd end, Where where) const {
  PostRba();
  PostUba();
  CheckLayout(m_image_blocks, m_dev_blocks, end, where);
}

uint32_t RbaMapInImage::SaturatedBytes(uint32_t blocks) const {
  return static_cast<uint32_t>(std::min<uint64_t>(ImageOffset(blocks), UINT32_MAX));
}

bool RbaMapInImage::ReplaceAll(Dut dut) {
  const BadBlockList bad = BadBlocks(dut);
  AssignReplacementsUp(bad, m_usRBAStartNo);
  return bad.empty() || IsInRba(bad.back().repl_blk);
}

bool RbaMapInImage::FailForLackOfRoom(Dut dut) {
  return IsActive(dut) &&
         FailDut(dut, 1, "Reserved block array too small, too many bad blocks, need:%d blocks on DUT%d \n",
                 BadBlocks(dut).Count(), dut + 1);
}

BadBlockMgr::PageData RbaMapInImage::MergeMap(ConstBytes image_page, uint32_t offset, uint32_t end) {
  return m_FSMapPage.ServePatched(image_page, [&](Bytes page, Dut dut) {
    const ConstBytes map = m_FSMap.All(dut);
    PutBytes(page, offset, map.first(std::min<size_t>(map.size(), end - offset)));
  });
}
