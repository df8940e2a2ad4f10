#include "bbm/partition/AreaSkipWithTable.h"

#include <algorithm>

#include "bbm/DeviceChecks.h"

void AreaSkipWithTable::Initialize() {
  AreaSkip::Initialize();
  m_pBBTable.Take(m_page_sz_bytes, 1, "Allocation of invlid block table Failed.");
  RequireImageFitsDevice(m_image_blocks, m_dev_blocks);
  if (NumBlocksProgGet() <= m_format.block) {
    Raise(ERR_GENERAL, Format("The device is too small for the bad block table in block %d", m_format.block));
  }
}

PerDut<uint32_t> AreaSkipWithTable::BlockNumTranslate(uint32_t logical) {
  const Area& partition = m_partitions.Of(logical);
  return partition.IsPadding(logical) ? SameOnAllDuts(logical) : PlaceInside(partition, logical);
}

BadBlockMgr::PageData AreaSkipWithTable::PageDataGet(uint32_t blk, uint32_t page, ImagePageInfo& info) {
  const PageData image = AreaSkip::PageDataGet(blk, page, info);
  return blk == m_format.block && page == 0 ? m_pBBTable.Serve() : image;
}

uint32_t AreaSkipWithTable::TrailerAt(uint32_t entries) const {
  return kEntriesAt + 2 * std::max(entries, m_format.slots);
}

//   0  u16 LE  0x00CD
//   2  u16 LE  number of bad blocks
//   4  u16 LE  bad block, once per entry; slots without one stay erased
//      u16 LE  0x00AA, behind the slots, or behind the entries when there are more
Bytes AreaSkipWithTable::BadBlkTableGen(Dut dut) {
  constexpr uint16_t kHeader = 0x00CD;
  constexpr uint16_t kTrailer = 0x00AA;
  constexpr uint32_t kTrailerBytes = 2;
  RequireRoom(m_page_sz_bytes, TrailerAt(0) + kTrailerBytes, "the bad block table");
  const Bytes page = m_pBBTable.BlankPage(dut);
  const BadBlockList bad = BadBlocks(dut);
  const uint32_t trailer_at = TrailerAt(bad.Count());
  if (trailer_at + kTrailerBytes > m_page_sz_bytes) return {};
  PutLe16(page, 0, kHeader);
  PutLe16(page, 2, bad.Count());
  for (uint32_t i = 0; i < bad.Count(); ++i) PutLe16(page, kEntriesAt + 2 * i, bad[i].bad_blk);
  PutLe16(page, trailer_at, kTrailer);
  return page;
}
