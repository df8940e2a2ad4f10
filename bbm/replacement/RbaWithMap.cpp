#include "bbm/replacement/RbaWithMap.h"

#include "bbm/replacement/RbaMapTable.h"

void RbaWithMap::Initialize() {
  RbaScheme::Initialize();
  ReadLayout();
  m_max_bad_blocks = ReplacementBlockCount(kSetAside);
  TakePages();
  LimitUserData(m_usUserBlkAmount);
}

void RbaWithMap::TakePages() {
  RequirePageSize();
  m_MapPageBuf.Take(m_page_sz_bytes);
  m_BlankPageBuf.Take(m_page_sz_bytes, kErased);
}

uint32_t RbaWithMap::PlaceIfGood(uint32_t logical) const {
  return logical < m_usUserBlkAmount ? UserBlockPlace(logical)
                                     : m_usRBAStartNo + (logical - m_usUserBlkAmount);
}

BadBlockMgr::PageData RbaWithMap::PageDataGet(uint32_t blk, uint32_t page, ImagePageInfo& info) {
  if (blk < m_usUserBlkAmount) return BadBlockMgr::PageDataGet(blk, page, info);
  if (page != 0) return PageData::Gang(m_BlankPageBuf);

  const uint32_t bmp_copy = blk - m_usUserBlkAmount;
  if (bmp_copy >= 2) Raise(ERR_CHECK_FAILED, "assert failed: bmp_copy<2 && bmp_copy>=0");
  return bmp_copy < MapCopies() ? m_MapPageBuf.Serve() : PageData::Gang(m_BlankPageBuf);
}

bool RbaWithMap::CheckMapTableSize(Dut dut) {
  const uint32_t count = BadBlocks(dut).Count();
  return count > kMapTableEntries && FailMapTableTooSmall(dut, count);
}
