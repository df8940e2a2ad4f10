#include "bbm/replacement/FileSystemMap2.h"

#include <algorithm>

void FileSystemMap2::Initialize() {
  m_usRBABlkAmount = m_dev_blocks / kBlocksPerShare * kRbaBlocksPerShare;
  m_usRBAStartNo = m_dev_blocks - m_usRBABlkAmount;
  RbaMapInImage::Initialize();
  const uint32_t second_block = ReadSecondBlock();
  TakeMap(MapBytes());
  RequireGoodMapBlocks(1);
  PostAndCheckLayout(RbaEnd::kInsideDevice);
  PostUserArea(m_usRBAStartNo, SaturatedBytes(m_usRBAStartNo));

  if (second_block == 0 || second_block > m_usRBAStartNo) {
    Raise(ERR_GENERAL, Format("Dump Area Start Block must be from 1 to %d.", m_usRBAStartNo));
  }
  RequirePageSize(MapOffset(), 0);
  if (MapOffset() + MapBytes() > 2 * m_mainarea_sz_bytes) {
    Raise(ERR_GENERAL, "The FS map does not fit into two pages.");
  }

  m_DumpAreaOffset = second_block - 1;
  const uint32_t user_blocks = m_usRBAStartNo - m_DumpAreaOffset;
  m_usUserBlkAmount = std::min(m_image_blocks, user_blocks);
  UserDataSizeCheck(SaturatedBytes(user_blocks));
}

PerDut<uint32_t> FileSystemMap2::BlockNumTranslate(uint32_t logical) {
  return Replaced(logical == 0 ? 0 : logical + m_DumpAreaOffset);
}

BadBlockMgr::PageData FileSystemMap2::PageDataGet(uint32_t blk, uint32_t page, ImagePageInfo& info) {
  const ConstBytes image_page = ImagePage(blk, page, info);
  const uint32_t room_in_page_0 = m_mainarea_sz_bytes - MapOffset();
  if (blk == 0 && page == 0) return MergeMap(image_page, MapOffset(), m_mainarea_sz_bytes);
  if (blk == 0 && page == 1 && MapBytes() > room_in_page_0) return RestOfMap(room_in_page_0);
  return PageData::Gang(image_page);
}

BadBlockMgr::PageData FileSystemMap2::RestOfMap(uint32_t from) {
  Log("data_offset = %d \n", from);
  for (const Dut dut : kAllDuts) PutBytes(m_FSMapPage.BlankPage(dut), 0, m_FSMap.All(dut).subspan(from));
  return m_FSMapPage.Serve();
}

void FileSystemMap2::PutEntry(Bytes entry, const BB_LIST_ENTRY& blocks) const {
  const ByteOrder order = m_dev_word_size == 2 ? ByteOrder::kBig : ByteOrder::kLittle;
  PutNumber(entry, 0, 2, order, blocks.bad_blk);
  PutNumber(entry, 2, 2, order, blocks.repl_blk);
}

void FileSystemMap2::PostUserArea(uint32_t blocks, uint32_t bytes) const {
  Log("UBA_num_blocks = %d, Max user data size = 0x%x bytes", blocks, bytes);
}

bool FileSystemMap2::BMPBufferGenerate(Dut dut) {
  const BadBlockList bad = BadBlocks(dut);
  const bool stop = bad.Contains(0) && FailDut(dut, 0, "Blocks for map table are bad on DUT%d", dut + 1);

  // Unless the DUT has failed, only bad blocks of the RBA itself can find it used up. They hold no data.
  ReplaceAll(dut);
  for (BB_LIST_ENTRY& entry : bad) {
    if (!IsInRba(entry.repl_blk)) entry.repl_blk = entry.bad_blk;
  }

  const Bytes map = m_FSMap.BlankPage(dut);
  const uint32_t entries = std::min(bad.CountIn(0, m_usRBAStartNo), m_usRBABlkAmount);
  for (uint32_t m = 0; m < entries; ++m) PutEntry(Slice(map, m * kEntryBytes, kEntryBytes), bad[m]);
  return stop;
}
