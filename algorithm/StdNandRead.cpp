// Read: one socket's contents into the host's chunk. The host's block selection has no say in it.
#include "algorithm/StdNandWalk.h"

// Copies the chunk block by block, page by page and word by word into buffers that the block
// manager hands out. A stop request is looked at before each block, never within one. The OTP area
// follows only after every block has passed. The reset runs on every outcome and its failure
// replaces the result, so the block manager hears of new data only once both went well.
OP_RESULT_E StdNand::Read(ImagePageInfo& info) {
  const OperationScope operation(*this);
  const uint32_t end = ChunkEnd(info, m_bb_mgr_p->NumBlocksReadGet());
  dbgprintf("StdNand::Read()  blk %d to %d\n", info.firstBlock, end - 1);
  m_bReadRun = true;
  ChipEnable();

  OP_RESULT_E result = RESULT_PASS;
  for (uint32_t blk = info.firstBlock; blk < end && result == RESULT_PASS; ++blk) {
    result = StopRequested() ? RESULT_STOPPED : ReadBlock(info, blk);
  }
  if (result == RESULT_PASS && m_pOTPInfo != nullptr) result = ReadOTP(info);
  if (!ResetDevice()) return RESULT_READ_FAILED;
  if (result == RESULT_PASS) m_bb_mgr_p->NewImageDataNotify();
  return result;
}

OP_RESULT_E StdNand::ReadBlock(ImagePageInfo& info, uint32_t blk) {
  const BlockPlace place = BlockNumTranslate(blk);
  const auto read_page = [&](uint32_t page) {
    const uint32_t words = m_bb_mgr_p->NumWordsReadPerPageGet(blk, page);
    const Bytes destination = m_bb_mgr_p->PageDataGetRead(blk, page, info);
    // No buffer means that nobody wants this page: it passes without a command being sent.
    if (destination.empty()) return RESULT_PASS;
    if (!StartPageRead(blk, place, page, ReadPurpose::kReadBack)) return RESULT_READ_FAILED;
    ReadWords(destination, words);
    return RESULT_PASS;
  };
  return ForEachDie(place, [&] {
    return OnDutsInside(place, kEveryDut, [&] { return ForEachPage(m_PagesPerBlock, read_page); });
  });
}

void StdNand::ReadWords(Bytes destination, uint32_t words) {
  auto next = Slice(destination, 0, size_t{words} * WordBytes()).begin();
  for (; words != 0; --words) {
    const uint16_t word = m_pNandAPI->SingleSocketRead();
    // A 16-bit word goes out high byte first, so 0x12AB becomes 0x12, 0xAB.
    if (m_DataWidth == 16) *next++ = static_cast<uint8_t>(word >> 8);
    *next++ = static_cast<uint8_t>(word);
  }
}
