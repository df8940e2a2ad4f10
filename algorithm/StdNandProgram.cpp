// Program. It is pipelined: a page's status is collected only when the next page is ready to go, or before
// a socket or a die is switched, which would hide it.
#include "algorithm/StdNandWalk.h"
#include "platform/Processor.h"

OP_RESULT_E StdNand::Program(ImagePageInfo& info) {
  const OperationScope operation(*this);
  const bool first = (m_FirstOpFlags & kFirstProgram) != 0;
  if (first && m_MarkBadMode == MARK_BAD_WRITE) {
    if (const OP_RESULT_E result = WriteNewBadBlocks()) return result;
  }
  if (!ResetDevice()) return RESULT_PROGRAM_FAILED;
  ChipEnable();
  if (first) {
    if (const OP_RESULT_E result = PrepareFirstProgram()) return result;
  }

  OP_RESULT_E result = UsesStateMachine() ? Program_SM(info) : Program_Std(info);
  if (result == RESULT_PASS && m_pOTPInfo != nullptr) result = ProgramOTP(info);
  if (result == RESULT_PASS && !ResetDevice()) result = RESULT_PROGRAM_FAILED;
  m_FirstOpFlags &= ~kFirstProgram;
  return result;
}

// ---- A chunk ----

uint32_t StdNand::ChunkEnd(const ImagePageInfo& info, uint32_t limit) {
  return static_cast<uint32_t>(std::min<uint64_t>(uint64_t{info.firstBlock} + info.numBlocks, limit));
}

OP_RESULT_E StdNand::Program_Std(ImagePageInfo& info) {
  dbgprintf("StdNand::Program() blk %d to %d\n", info.firstBlock, info.firstBlock + info.numBlocks - 1);
  const uint32_t end = ChunkEnd(info, m_bb_mgr_p->NumBlocksProgGet());
  OP_RESULT_E result = ResetDevice() ? RESULT_PASS : RESULT_PROGRAM_FAILED;
  ChipEnable();
  m_bProgStdDone = false;
  if (result == RESULT_PASS) {
    result = ForEachImageBlock(info, end, RESULT_PROGRAM_FAILED, [&](uint32_t blk, auto& place) {
      return FailAs(RESULT_PROGRAM_FAILED, ProgramBlock_Std(info, blk, place));
    });
  }
  result = CloseChunk(result);
  m_bProgStdDone = result == RESULT_PASS;
  return result;
}

OP_RESULT_E StdNand::Program_SM(ImagePageInfo& info) {
  const uint32_t end = ChunkEnd(info, m_bb_mgr_p->NumBlocksProgGet());
  dbgprintf("StdNand::Program_SM() blk %d to %d\n", info.firstBlock, end - 1);
  if (info.firstBlock >= end) return RESULT_PASS;

  OP_RESULT_E result = EngageStateMachine(RESULT_PROGRAM_FAILED, m_bVerifyAfterProg);
  if (result == RESULT_PASS) {
    result = ForEachImageBlock(info, end, RESULT_PROGRAM_FAILED, [&](uint32_t blk, auto& place) {
      return FailAs(RESULT_PROGRAM_FAILED, ProgramBlock_SM(info, blk, place));
    });
  }
  m_pNandAPI->SM_ResetSwitchMask();
  return CloseChunk(result);
}

OP_RESULT_E StdNand::CloseChunk(OP_RESULT_E result) {
  if (result == RESULT_PASS) result = ProgStatusCheck();
  // A reset would cut off a page that a stop request has left running.
  if (result == RESULT_STOPPED) GetProgResult();
  return ResetDevice() ? result : RESULT_PROGRAM_FAILED;
}

// ---- A block ----

OP_RESULT_E StdNand::ProgramBlock_Std(ImagePageInfo& info, uint32_t blk, const BlockPlace& place) {
  SetChipECC(m_bb_mgr_p->QueryExpOnChipECCState(blk));
  const OP_RESULT_E result = ForEachPageToProgram(
      info, blk, place, [&](const Page& page) { return ProgramPageDirect(page, place); });
  // The last page's status would be lost when the DUTs or the die are switched after the block.
  const bool switched = DieCount() > 1 || m_DutsOffMask != 0;
  return result == RESULT_PASS && switched ? GetProgResult() : result;
}

OP_RESULT_E StdNand::ProgramBlock_SM(ImagePageInfo& info, uint32_t blk, const BlockPlace& place) {
  m_pNandAPI->SM_ResetSwitchMask();
  SetChipECC(m_bb_mgr_p->QueryExpOnChipECCState(blk));
  m_pNandAPI->SM_SetSwitchMask();

  bool second = false;
  const OP_RESULT_E result = ForEachPageToProgram(info, blk, place, [&](const Page& page) {
    if (!page.IsGang()) return ProgramPageBesideMachine(page, place);
    LoadMachinePage(page, place, second);
    if (const OP_RESULT_E previous = GetProgResult()) return previous;
    LoadDefaultCompareMask();
    m_pNandAPI->SM_DataWriteBuff8(page.words, second);
    m_LastPage = {blk, page.page, Engine::kStateMachine};
    second = !second;
    return RESULT_PASS;
  });
  return result == RESULT_PASS ? GetProgResult() : result;
}

template <class Step>
OP_RESULT_E StdNand::ForEachPageToProgram(ImagePageInfo& info, uint32_t blk, const BlockPlace& place,
                                          Step step) {
  CheckBlockFreePages(info, blk);
  for (uint32_t number = 0; number < m_PagesPerBlock; ++number) {
    if (SkipPageAsFree(blk, number)) continue;
    Page page = FetchPage(info, blk, number, place);
    if (page.live == 0) continue;
    if (const DutMask marking =
            m_bCheckBBMarkInData && !m_bProgStdDone ? CheckImageBadBlkmark(page, info) : 0) {
      if (!MisCompare(PROGRAM, marking, DeviceAddrCompute(blk, number), 0)) return RESULT_PROGRAM_FAILED;
      for (const Dut dut : kAllDuts) {
        if (HasDut(marking, dut)) page.data.dut[dut] = {};
      }
      page.live = CheckDutlife(page.data);
      if (page.live == 0) continue;
    }
    if (const OP_RESULT_E result = step(page)) return result;
  }
  return RESULT_PASS;
}

// ---- A page ----

DutMask StdNand::CheckDutlife(const PageData& data) {
  if (data.mode == BadBlockMgr::DATA_MODE_GANG) return data.dut[0].empty() ? 0 : kEveryDut;
  DutMask served = 0;
  for (const Dut dut : kAllDuts) {
    if (!data.dut[dut].empty()) served |= DutBit(dut);
  }
  if (served == 0) return 0;
  const DutMask active = ActiveDUTMaskGet();
  return (active & ~served) == 0 ? kEveryDut : active & served;
}

StdNand::Page StdNand::FetchPage(ImagePageInfo& info, uint32_t blk, uint32_t page, const BlockPlace& place) {
  const uint32_t words = m_bb_mgr_p->NumWordsProgPerPageGet(blk, page);
  const PageData data = m_bb_mgr_p->PageDataGet(blk, page, info);
  const DutMask live = CheckDutlife(data);
  if ((place.outside & live) != 0 && (place.outside & live & ActiveDUTMaskGet()) != 0) {
    Raise(ERR_BLOCK_MAP, Format("Block %d has no place on the device", blk));
  }
  return {blk, page, words, data, live};
}

void StdNand::LoadMachinePage(const Page& page, const BlockPlace& place, bool second) {
  m_pNandAPI->SM_SetNandAddr(GenerateDevAddr(place, page.page), second);
  m_pNandAPI->CopyData2BRAM(WordsOf(page.data.dut[0], page.words).bytes(), second);
}

OP_RESULT_E StdNand::ProgramPageDirect(const Page& page, const BlockPlace& place) {
  if (const OP_RESULT_E previous = GetProgResult()) return previous;
  const DutScope scope(*this, page.live);
  if (!BlkAddSet(PAGE_PROGRAM, page.blk, place, page.page, m_DevParms->ProgBusyPolls)) {
    return RESULT_SETUP_FAILED;
  }
  if (page.IsGang()) {
    PageProgramGang(WordsOf(page.data.dut[0], page.words));
  } else {
    PageProgramSet(page.data, page.words);
  }
  ConfirmProgram();
  m_LastPage = {page.blk, page.page, Engine::kProcessor};
  return Has(BUS_NO_PIPELINING) || page.live != kEveryDut ? GetProgResult() : RESULT_PASS;
}

// The state machine has one buffer for all DUTs, so the processor does a page that differs between them.
OP_RESULT_E StdNand::ProgramPageBesideMachine(const Page& page, const BlockPlace& place) {
  if (const OP_RESULT_E previous = GetProgResult()) return previous;
  m_pNandAPI->SM_ResetSwitchMask();
  OP_RESULT_E result = ProgramPageDirect(page, place);
  if (result == RESULT_PASS) result = GetProgResult();
  if (result == RESULT_PASS && m_bVerifyAfterProg) {
    result = VerifyPageDirect(page.Without(UnverifiedWords(page.blk)), place);
  }
  m_pNandAPI->SM_SetSwitchMask();
  return result;
}

void StdNand::PageProgramGang(BusWords words) {
  const platform::InterruptLock lock(m_DataWidth == 8 && Has(BUS_TWO_CYCLE_READ_STRICT));
  m_pNandAPI->DataWriteBuff(words);
}

void StdNand::PageProgramSet(const PageData& data, uint32_t words) {
  const PerDut<BusWords> pages = WordsOf(data, words);
  for (uint32_t word = 0; word < words; ++word) m_pNandAPI->DataWriteSet(WordAt(pages, word));
}

PerDut<BusWords> StdNand::WordsOf(const PageData& data, uint32_t words) const {
  return ForEachDut([&](Dut dut) { return WordsOf(data.dut[dut], data.dut[dut].empty() ? 0 : words); });
}

// A DUT without a page gets all ones.
PerDut<uint16_t> StdNand::WordAt(const PerDut<BusWords>& pages, uint32_t index) {
  return ForEachDut(
      [&](Dut dut) { return index < pages[dut].size() ? pages[dut][index] : pages[dut].AllOnes(); });
}

void StdNand::ConfirmProgram() {
  m_pNandAPI->CommandWrite(PROGRAM_CONFIRM);
  platform::Spin(kCyclePause);
}

// ---- Status ----

OP_RESULT_E StdNand::GetProgResult() {
  constexpr uint32_t kSpinsPerMicrosecond = 10;
  const std::optional<Engine> engine = std::exchange(m_LastPage.pending, std::nullopt);
  if (!engine) return RESULT_PASS;
  if (engine == Engine::kProcessor) {
    platform::Spin(m_uSdelayBusyPoll * kSpinsPerMicrosecond);
    return ReportProgramFailure(PollProgramStatus());
  }
  const DutMask failed = m_pNandAPI->SM_ProgData_GetResult();
  if (const OP_RESULT_E result = ReportProgramFailure(failed)) return result;
  return ReportMachineMismatch(m_pNandAPI->SM_InterleavedResult() & ~failed);
}

OP_RESULT_E StdNand::ProgStatusCheck() {
  return m_LastPage.pending ? GetProgResult() : ReportProgramFailure(PollProgramStatus());
}

OP_RESULT_E StdNand::ReportProgramFailure(DutMask duts) {
  if (duts == 0) return RESULT_PASS;
  dbgprintf("Program fail, log_blk %d, page %d\n", m_LastPage.blk, m_LastPage.page);
  const uint32_t address = DeviceAddrCompute(m_LastPage.blk, m_LastPage.page);
  return MisCompare(PROGRAM, duts, address, PassedStatus()) ? RESULT_PASS : RESULT_PROGRAM_FAILED;
}

// ---- Free pages ----

void StdNand::CheckBlockFreePages(ImagePageInfo& info, uint32_t blk) {
  if (!SkipsFreePagesOf(blk)) return;
  uint32_t free_tail = 0;
  for (uint32_t page = 0; page < m_PagesPerBlock; ++page) {
    const uint32_t words = m_bb_mgr_p->NumWordsProgPerPageGet(blk, page);
    const PageData data = m_bb_mgr_p->PageDataGet(blk, page, info);
    const bool is_free = data.mode == BadBlockMgr::DATA_MODE_GANG && !data.dut[0].empty() &&
                         IsErased(WordsOf(data.dut[0], words).bytes());
    const uint32_t index = blk * m_PagesPerBlock + page;
    uint8_t& bits = m_pPageFreeStatus[index / 8];
    bits = (bits & ~(1 << index % 8)) | is_free << index % 8;
    if (!is_free) free_tail = page + 1;
  }
  m_pBlockLastFreeSpaceBgnPage[blk] = static_cast<uint16_t>(free_tail);
}

bool StdNand::SkipPageAsFree(uint32_t blk, uint32_t page) const {
  if (!SkipsFreePagesOf(blk)) return false;
  if (!m_bSkipFreePages) return page >= m_pBlockLastFreeSpaceBgnPage[blk];
  const uint32_t index = blk * m_PagesPerBlock + page;
  return (m_pPageFreeStatus[index / 8] >> index % 8 & 1) != 0;
}
