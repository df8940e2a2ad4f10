// Blank check: every word of the selected logical blocks, spare areas included, must be erased.
#include "algorithm/StdNandWalk.h"

OP_RESULT_E StdNand::BlankCheck() {
  const OperationScope operation(*this);
  OP_RESULT_E result = UsesStateMachine() ? BlankCheck_SM() : BlankCheck_Std();
  if (result == RESULT_PASS && m_pOTPInfo != nullptr) result = BlankCheckOTP();
  if (result == RESULT_PASS && !ResetDevice()) result = RESULT_NOT_BLANK;
  return result;
}

// Runs check_page(blk, place, page) for the first `pages` pages of each selected block.
template <class Step>
OP_RESULT_E StdNand::BlankCheckBlocks(uint32_t pages, Step check_page) {
  // A scheme that has a say is asked for each block's first page, in a chunk that only stands in.
  HostArray<uint8_t> scratch;
  if (m_bb_mgr_p->BBMDisturbBlankCheck()) scratch.Take(2 * m_PageBytes, kErased, "No Enough Memory!");

  return ForEachSelectedBlock(0, m_bb_mgr_p->NumBlocksProgGet(), BLOCK_LIST_PROGRAM, [&](uint32_t blk) {
    DutMask live = kEveryDut;
    if (!scratch.empty()) {
      ImagePageInfo chunk = OneBlockChunk(scratch, blk);
      live = CheckDutlife(m_bb_mgr_p->PageDataGet(blk, 0, chunk));
    }
    if (live == 0) return RESULT_PASS;

    const DutScope scope(*this, live);
    const BlockPlace place = PlaceToWrite(blk);
    const auto check_pages = [&] {
      return ForEachPage(pages, [&](uint32_t page) { return check_page(blk, place, page); });
    };
    return ForEachDie(place, [&] { return OnDutsInside(place, live, check_pages); });
  });
}

OP_RESULT_E StdNand::BlankCheck_Std() {
  dbgprintf("StdNand::BlankCheck_Std()\n");
  ChipEnable();
  return BlankCheckBlocks(m_PagesPerBlock, [this](uint32_t blk, const BlockPlace& place, uint32_t page) {
    if (!StartPageRead(blk, place, page, ReadPurpose::kInspect)) return RESULT_NOT_BLANK;
    return CheckWordsErased(DeviceAddrCompute(blk, page), m_PageWords);
  });
}

OP_RESULT_E StdNand::CheckWordsErased(uint32_t address, uint32_t words) {
  LoadDefaultCompareMask();
  m_pCmpData.Write(kErasedWord);
  for (uint32_t word = 0; word < words; ++word) {
    const DutMask failed = m_pNandAPI->ReadCycle();
    if (failed != 0 && !MisCompare(BLANK_CHECK, failed, address + word, kErasedWord)) return RESULT_NOT_BLANK;
  }
  return RESULT_PASS;
}

OP_RESULT_E StdNand::BlankCheck_SM() {
  dbgprintf("StdNand::BlankCheck_SM()\n");
  if (CheckedPages() < m_PagesPerBlock) {
    dbgprintf("StdNand::BlankCheck_SM() - Checking %d device pages per device block\n", CheckedPages());
  }
  if (const OP_RESULT_E result = EngageStateMachine(RESULT_NOT_BLANK)) return result;

  // Every page is compared with the same buffer.
  HostArray<uint8_t> erased;
  erased.Take(m_PageBytes, kErased);
  m_pNandAPI->CopyData2BRAM(erased, /*second=*/false);
  erased.Release();

  const OP_RESULT_E result =
      BlankCheckBlocks(CheckedPages(), [this](uint32_t blk, const BlockPlace& place, uint32_t page) {
        m_pNandAPI->SM_SetNandAddr(GenerateDevAddr(place, page), /*second=*/false);
        m_pNandAPI->SM_DataCompareBuff8(m_PageWords, /*second=*/false, /*interleaved=*/true);
        const DutMask failed = m_pNandAPI->SM_VerData_GetResult();
        if (failed == 0) return RESULT_PASS;
        dbgprintf("BlankCheck fail, blk %d, page %d\n", blk, page);
        const bool go_on = MisCompare(BLANK_CHECK, failed, DeviceAddrCompute(blk, page), kErasedWord);
        return go_on ? RESULT_PASS : RESULT_NOT_BLANK;
      });
  m_pNandAPI->SM_ResetSwitchMask();
  return ResetDevice() ? result : RESULT_NOT_BLANK;
}
