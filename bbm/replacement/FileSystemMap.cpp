#include "bbm/replacement/FileSystemMap.h"

#include <algorithm>

void FileSystemMap::InitializeMap(const MapLayout& layout) {
  m_layout = layout;
  const uint32_t map_bytes = layout.header_bytes + layout.entry_bytes;

  RbaMapInImage::Initialize();
  RequirePageSize(layout.offset + layout.header_bytes, 0);
  TakeMap(map_bytes, "Allocation of FS map page 0 Failed.");
  RequireGoodMapBlocks(layout.blocks);
  PostAndCheckLayout(layout.rba_end);
  if (layout.offset + map_bytes > m_page_sz_bytes) Raise(ERR_GENERAL, "The FS map does not fit into a page.");

  const uint32_t user_blocks = m_dev_blocks - m_usRBABlkAmount;
  m_usUserBlkAmount = std::min(m_image_blocks, user_blocks);
  PostMaxUserDataSize(SaturatedBytes(user_blocks));
  UserDataSizeCheck(SaturatedBytes(user_blocks));
}

BadBlockMgr::PageData FileSystemMap::PageDataGet(uint32_t blk, uint32_t page, ImagePageInfo& info) {
  const ConstBytes image_page = ImagePage(blk, page, info);
  if (blk >= m_layout.blocks || page != 0) return PageData::Gang(image_page);
  return MergeMap(image_page, m_layout.offset, m_page_sz_bytes);
}

bool FileSystemMap::BMPBufferGenerate(Dut dut) {
  const BadBlockList bad = BadBlocks(dut);
  const Bytes entries = m_FSMap.All(dut).subspan(m_layout.header_bytes);
  Fill(entries, kErased);

  const bool stop = bad.CountIn(0, m_layout.blocks) != 0 && FailForMapBlock(dut);
  if (!ReplaceAll(dut) || bad.Count() > entries.size() / kEntryBytes) return FailForLackOfRoom(dut) || stop;
  // A failed DUT's entries could reach the bad-block mark, and the check of that would end the job for all.
  if (!IsActive(dut)) return stop;

  for (uint32_t m = 0; m < bad.Count(); ++m) {
    PutNumber(entries, m * kEntryBytes, 2, EntryOrder(), bad[m].bad_blk);
    PutNumber(entries, m * kEntryBytes + 2, 2, EntryOrder(), bad[m].repl_blk);
  }
  return stop;
}
