// Verify: the FPGA compares every socket with the expected data in the same read cycles.
#include <bit>

#include "algorithm/StdNandWalk.h"

// Compares the selected blocks of the chunk with the image, by the processor or by the state
// machine. Both paths walk the blocks alike and skip pages without live DUTs. The processor has
// its answer at once; the state machine's compare stays pending in m_LastPage and must be
// collected before the next one starts and at the end of the block. A mismatch goes to the host
// through MisCompare, and if the host chooses to go on, it counts as passed. The OTP area follows
// only after a pass.
OP_RESULT_E StdNand::Verify(ImagePageInfo& info) {
  const OperationScope operation(*this);
  SetChipECC(0);
  OP_RESULT_E result = UsesStateMachine() ? Verify_SM(info) : Verify_Std(info);
  if (result == RESULT_PASS && m_pOTPInfo != nullptr) result = VerifyOTP(info);
  if (result == RESULT_PASS && !ResetDevice()) result = RESULT_VERIFY_FAILED;
  m_FirstOpFlags &= ~kFirstVerify;
  return result;
}

// ---- A chunk ----

uint32_t StdNand::VerifyEnd(const ImagePageInfo& info) {
  // After a read, the chunk holds as many blocks as were read, which need not be the number to
  // program.
  const bool after_read = CurrentOperation() == HOST_OP_READ;
  return ChunkEnd(info, after_read ? m_bb_mgr_p->NumBlocksReadGet() : m_bb_mgr_p->NumBlocksProgGet());
}

// With 64 pages, level 4 checks the first 16 and level 128 would check none, so at least one is
// kept. The level must not be 0. Only the state machine's path uses this; Verify_Std checks all
// pages.
uint32_t StdNand::CheckedPages() const { return std::max(m_PagesPerBlock / m_VerifyLevel, 1u); }

OP_RESULT_E StdNand::Verify_Std(ImagePageInfo& info) {
  dbgprintf("StdNand::Verify() blk %d to %d\n", info.firstBlock, info.firstBlock + info.numBlocks - 1);
  const uint32_t end = VerifyEnd(info);
  ChipEnable();
  const OP_RESULT_E result =
      ForEachImageBlock(info, end, RESULT_VERIFY_FAILED, [&](uint32_t blk, auto& place) {
        return FailAs(RESULT_VERIFY_FAILED, VerifyBlock_Std(info, blk, place));
      });
  // The reset runs after a failure too, and if it fails itself, it replaces the result.
  return ResetDevice() ? result : RESULT_VERIFY_FAILED;
}

OP_RESULT_E StdNand::Verify_SM(ImagePageInfo& info) {
  const uint32_t end = VerifyEnd(info);
  dbgprintf("StdNand::Verify_SM() blk %d to %d\n", info.firstBlock, end - 1);
  if (CheckedPages() < m_PagesPerBlock) {
    dbgprintf("StdNand::Verify_SM() - Verifying %d device pages per device block\n", CheckedPages());
  }
  // Both early ways out come before the state machine is engaged, so there is nothing to hand
  // back.
  if (info.firstBlock >= end) return RESULT_PASS;
  if (m_bVerifyAfterProg && CurrentOperation() == HOST_OP_PROGRAM_VERIFY) {
    dbgprintf("%s - Skip separate Verify\n", kSettingVerifyAfterProg);
    return RESULT_PASS;
  }

  OP_RESULT_E result = EngageStateMachine(RESULT_PROGRAM_FAILED);
  if (result != RESULT_PASS) return result;
  result = ForEachImageBlock(info, end, RESULT_VERIFY_FAILED, [&](uint32_t blk, auto& place) {
    return FailAs(RESULT_VERIFY_FAILED, VerifyBlock_SM(info, blk, place));
  });
  // The processor must have the pins back before it can send the reset.
  m_pNandAPI->SM_ResetSwitchMask();
  return ResetDevice() ? result : RESULT_VERIFY_FAILED;
}

// ---- A block ----

// The words at the end of each page that the chip's own ECC has changed.
uint32_t StdNand::UnverifiedWords(uint32_t blk) {
  return m_bb_mgr_p->QueryExpOnChipECCState(blk) ? m_SpareWords : 0;
}

OP_RESULT_E StdNand::VerifyBlock_Std(ImagePageInfo& info, uint32_t blk, const BlockPlace& place) {
  const uint32_t unverified = UnverifiedWords(blk);
  const OP_RESULT_E result = ForEachPage(m_PagesPerBlock, [&](uint32_t number) {
    const Page page = FetchPage(info, blk, number, place);
    return page.live != 0 ? VerifyPageDirect(page.Without(unverified), place) : RESULT_PASS;
  });
  if (Has(RESET_AFTER_BLOCK_VERIFY)) {
    if (!ResetDie()) return RESULT_VERIFY_FAILED;
    // The walk goes on with the next block, which needs the chip enabled again after the reset.
    ChipEnable();
  }
  return result;
}

// Pipelined like programming: the next page is loaded while the state machine compares.
OP_RESULT_E StdNand::VerifyBlock_SM(ImagePageInfo& info, uint32_t blk, const BlockPlace& place) {
  const uint32_t unverified = UnverifiedWords(blk);
  bool second = false;
  const OP_RESULT_E result = ForEachPage(CheckedPages(), [&](uint32_t number) {
    const Page page = FetchPage(info, blk, number, place).Without(unverified);
    if (page.live == 0) return RESULT_PASS;
    // Loading comes before collecting, so that it overlaps with the compare still running on the
    // other buffer half. Of pages 0, 1 and 2, page 0 is judged while page 1 is at hand, page 1 at
    // page 2, and page 2 after the loop.
    if (page.IsGang()) LoadMachinePage(page, place, second);
    if (const OP_RESULT_E previous = GetVerifyResult()) return previous;

    if (!page.IsGang()) {
      // DUTs with differing data need the processor, which borrows the pins once the pending
      // compare is collected. They go back whatever the result, as the next page may be the
      // machine's again.
      m_pNandAPI->SM_ResetSwitchMask();
      const OP_RESULT_E verified = VerifyPageDirect(page, place);
      m_pNandAPI->SM_SetSwitchMask();
      return verified;
    }
    LoadDefaultCompareMask();
    m_pNandAPI->SM_DataCompareBuff8(page.words, second, /*interleaved=*/true);
    m_LastPage = {blk, number, Engine::kStateMachine};
    // Changes only when a compare has started, so a page checked by the processor uses up no half.
    second = !second;
    return RESULT_PASS;
  });
  return result == RESULT_PASS ? GetVerifyResult() : result;
}

// ---- A page, by the processor ----

OP_RESULT_E StdNand::VerifyPageDirect(const Page& page, const BlockPlace& place) {
  // The other DUTs stay off during the page, so that they cannot count as mismatches.
  const DutScope scope(*this, page.live);
  if (!StartPageRead(page.blk, place, page.page, ReadPurpose::kVerify)) return RESULT_SETUP_FAILED;
  LoadDefaultCompareMask();
  return page.IsGang() ? PageVerifyGang(page) : PageVerifySet(page);
}

OP_RESULT_E StdNand::PageVerifyGang(const Page& page) {
  // All DUTs expect the same data here, so the first one's buffer serves for all.
  const BusWords words = WordsOf(page.data.dut[0], page.words);
  PerDut<NANDHardwareAPI::BitErrors> errors;
  const DutMask failed = m_ErrBitsAllowed == 0 ? m_pNandAPI->DataCompareBuff(words)
                                               : m_pNandAPI->DataCompareBuff(words, m_ErrBitsAllowed, errors);
  if (failed == 0) return RESULT_PASS;

  const bool go_on = MisCompare(VERIFY, failed, DeviceAddrCompute(page.blk, page.page), m_pCmpData.Read());
  for (const Dut dut : kAllDuts) {
    if (m_ErrBitsAllowed == 0 || !HasDut(failed, dut)) continue;
    Log("Dut#%d found ErrorBits#%d till byte#%d (in one page), block=#%d, page=#%d\n", dut, errors[dut].count,
        errors[dut].word, page.blk, page.page);
  }
  return go_on ? RESULT_PASS : RESULT_VERIFY_FAILED;
}

OP_RESULT_E StdNand::PageVerifySet(const Page& page) {
  const PerDut<BusWords> pages = WordsOf(page.data, page.words);
  PerDut<uint32_t> errors = {};
  DutMask failed = 0;
  for (uint32_t word = 0; word < page.words; ++word) {
    const PerDut<uint16_t> expected = WordAt(pages, word);
    const DutMask differing = m_pNandAPI->ReadCycleSet(expected);
    if (differing == 0) continue;

    for (const Dut dut : kAllDuts) {
      // A DUT that has failed is counted no further; its number stays at the value that broke the
      // limit.
      if (!HasDut(differing & ~failed, dut)) continue;
      // Counts the differing bits: 0xFFFC read for 0xFFFF adds 2. The sum runs over the page, so
      // with 3 errors allowed a second such word makes 4 and fails the DUT.
      errors[dut] +=
          std::popcount<uint16_t>((m_pNandAPI->Latched(dut) ^ expected[dut]) & pages[dut].AllOnes());
      if (m_ErrBitsAllowed == 0 || errors[dut] > m_ErrBitsAllowed) failed |= DutBit(dut);
    }
    if (failed == 0) continue;

    for (const Dut dut : kAllDuts) {
      if (m_ErrBitsAllowed == 0 || !HasDut(failed, dut)) continue;
      Log("Dut#%d found ErrorBits#%d till byte#%d (in one page), block=#%d, page =#%d\n", dut, errors[dut],
          word, page.blk, page.page);
    }
    // Once a DUT has failed, each later word that differs on some DUT is reported again, with its
    // own address. PageVerifyGang reports once per page.
    if (!MisCompare(VERIFY, failed, DeviceAddrCompute(page.blk, page.page) + word, 0)) {
      return RESULT_VERIFY_FAILED;
    }
  }
  return RESULT_PASS;
}

// ---- A page, by the state machine ----

// Collects the compare under way, if there is one.
OP_RESULT_E StdNand::GetVerifyResult() {
  // Clearing the mark first makes sure that a compare is collected only once. Block and page stay
  // in m_LastPage for the report.
  if (!std::exchange(m_LastPage.pending, std::nullopt)) return RESULT_PASS;
  return ReportMachineMismatch(m_pNandAPI->SM_VerData_GetResult());
}

OP_RESULT_E StdNand::ReportMachineMismatch(DutMask duts) {
  const DutMask failed = ProcessVerifyBitFail(m_LastPage.blk, m_LastPage.page, duts);
  if (failed == 0) return RESULT_PASS;
  dbgprintf("Verify fail, blk %d, page %d\n", m_LastPage.blk, m_LastPage.page);
  const uint32_t address = DeviceAddrCompute(m_LastPage.blk, m_LastPage.page);
  return MisCompare(VERIFY, failed, address, m_pCmpData.Read()) ? RESULT_PASS : RESULT_VERIFY_FAILED;
}

DutMask StdNand::ProcessVerifyBitFail(uint32_t blk, uint32_t page, DutMask failed) {
  const uint32_t counts = m_pNandAPI->SM_BitErrors();
  if (counts == 0 || m_ErrBitsAllowed == 0) return failed;
  // The upper four bits flag DUTs whose failure stands without a look at the counts. With 0x11 the
  // DUT of mask 0x1 stays failed; with 0x01 its count decides.
  const DutMask beyond_tolerance = failed >> 4;
  for (const Dut dut : kAllDuts) {
    if (!HasDut(failed & ~beyond_tolerance, dut)) continue;
    // Each DUT has four bits: from 0x0230, DUT 1 gets 3 and DUT 2 gets 2.
    const uint32_t errors = (counts >> 4 * dut) & 0xF;
    if (errors > m_ErrBitsAllowed) {
      Log("Verify blk %d page %d - fail Skt%d (%d bit-errors)", blk, page, SocketOf(dut), errors);
    } else {
      dbgprintf("Verify blk %d page %d - pass Skt%d (%d bit-errors)", blk, page, SocketOf(dut), errors);
      failed &= ~DutBit(dut);
    }
  }
  return failed;
}
