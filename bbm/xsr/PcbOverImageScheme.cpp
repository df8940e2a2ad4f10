#include "bbm/xsr/PcbOverImageScheme.h"

namespace xsr {

void PcbOverImageScheme::ReadOwnSettings() {
  const uint32_t location = SFValueGetPrivate(m_LPCB_location_str);
  switch (location) {
    case kAfterUpcb: Log("m_LPCB_Location=0, Next block after UPCB#2"); break;
    case kLastBlock: Log("m_LPCB_Location=1, Last block of device image"); break;
    case kMovedByHost: Log("m_LPCB_Location=2, Last block of device image (DLL handle)"); break;
    default: Log("Error: m_LPCB_Location = %d is larger than 2", location); break;
  }
  m_LPCB_Location = location == kLastBlock ? kLastBlock : kAfterUpcb;
  m_FetchedPage.Take(m_page_sz_bytes, kErased);
}

void PcbOverImageScheme::ComposeSectors(const SectorSet& sectors, BadBlockList bad) const {
  ReservoirScheme::ComposeSectors(sectors, bad);
  // This one field follows the host's byte order on an 8-bit bus too.
  if (m_dev_word_size == 1 && !HostSwapsBytes()) sectors.ExchangeAltPcb(kULockPCHAlt);
}

void PcbOverImageScheme::PutSpares(const SectorSet& sectors, PageForm form) const {
  if (IsSmall(form)) {
    sectors.PutAddressedSpares(AddressesOf(m_reservoir));
  } else {
    sectors.PutFlags();
  }
}

bool PcbOverImageScheme::IsKeptInLastBlock(uint32_t blk) const {
  return m_LPCB_Location == kLastBlock && blk == m_UserBlkNum + m_design.special.low;
}

uint32_t PcbOverImageScheme::LastImageBlock() const {
  if (m_image_blocks < m_dev_blocks) Raise(ERR_BLOCK_MAP);
  return m_dev_blocks - 1;
}

ConstBytes PcbOverImageScheme::PageUnderSectors(uint32_t blk, uint32_t page, const ImagePageInfo& info) {
  return IsKeptInLastBlock(blk) ? PageDataGetExtra(LastImageBlock(), page, info) : ImagePage(blk, page, info);
}

ConstBytes PcbOverImageScheme::PageDataGetExtra(uint32_t blk, uint32_t page, const ImagePageInfo& info) {
  if (blk >= info.firstBlock && blk - info.firstBlock < info.numBlocks) return ChunkPage(blk, page, info);
  if (!ImageBytesGet(ImageOffset(blk, page), m_FetchedPage)) Raise(ERR_BLOCK_MAP);
  return m_FetchedPage;
}

// The host takes nothing back from outside the chunk, so there ChunkPage's raise is the right answer.
Bytes PcbOverImageScheme::PageDataGetRead(uint32_t blk, uint32_t page, ImagePageInfo& info) {
  return IsKeptInLastBlock(blk) ? ChunkPage(LastImageBlock(), page, info) : ImagePage(blk, page, info);
}

}  // namespace xsr
