// What the first Program after power-up does ahead of the image: marking and filling bad blocks, and the
// scheme's pre-programmed blocks.
#include "algorithm/StdNandWalk.h"

namespace {

// This scheme's target looks for the mark in every 16-byte section of every page's spare area.
constexpr uint32_t kSchemeWithSectionMarks = 0x58;

}  // namespace

OP_RESULT_E StdNand::PrepareFirstProgram() {
  const bool fill_set = SettingOr("Fill bad block with zero", 0) == 1;
  if (m_bb_mgr_p->FillBadBlocksWithZeros() || fill_set) FillBadBlock();
  if (Setting(BadBlockMgr::m_spec_func_BB_type) == kSchemeWithSectionMarks) MarkBadBlock();
  return PreProgVeriBlocks();
}

OP_RESULT_E StdNand::PageProgramDut(Dut dut, uint32_t blk, const BlockPlace& place, uint32_t page,
                                    ConstBytes data, bool checked) {
  const auto program = [&] {
    const SocketsOut others(SocketsOut::AllExcept(DutBit(dut)));
    ToggleChipEnable();
    if (!BlkAddSet(PAGE_PROGRAM, blk, place, page, m_DevParms->ProgBusyPolls)) return RESULT_PROGRAM_FAILED;
    if (StopRequested()) return RESULT_STOPPED;
    PageProgramGang(WordsOf(data, m_PageWords));
    ConfirmProgram();
    if (checked) {
      m_LastPage = {blk, page, Engine::kProcessor};
      return GetProgResult();
    }
    BusyWait(m_DevParms->ProgBusyPolls, PROGRAM, DeviceAddrCompute(blk, page), /*report=*/false);
    return RESULT_PASS;
  };
  ChipDisable();
  const OP_RESULT_E result = program();
  ToggleChipEnable();  // with all sockets back
  return result;
}

// ---- Blocks that the scheme declares bad ----

void StdNand::AddNewBadBlocksToTable(BadBlockInfo bitmap) {
  for (const Dut dut : kAllDuts) {
    if (!IsActive(dut)) continue;
    for (const uint32_t blk : m_pNewBadBlkList[dut]) {
      if (blk >= bitmap.size()) {
        Raise(ERR_BLOCK_MAP, Format("Block %d to mark bad is not on the device", blk));
      }
      bitmap[blk] |= DutBit(dut);
    }
  }
}

OP_RESULT_E StdNand::WriteNewBadBlocks() {
  dbgprintf("StdNand::WriteNewBadBlocks(): Marking New Bad Blocks:");
  ResetDeviceOrRaise();
  for (const Dut dut : kAllDuts) {
    for (const uint32_t blk : m_pNewBadBlkList[dut]) {
      if (!IsActive(dut) || HasDut(m_pInitialBadBlockInfo[blk], dut)) continue;
      dbgprintf("DUT%d-%d, ", dut, blk);
      const BlockPlace place = PlaceOf(blk);
      const OP_RESULT_E result = ForEachDie(place, [&] {
        return ForEachPage(std::min(m_NewBadBlkArg, m_PagesPerBlock), [&](uint32_t page) {
          return PageProgramDut(dut, blk, place, page, m_pPageBuf, /*checked=*/true);
        });
      });
      if (result != RESULT_PASS) return result;
    }
  }
  m_bNewBadBlocksWritten = true;
  dbgprintf("\n");
  ResetDeviceOrRaise();
  return RESULT_PASS;
}

// ---- Blocks that were found bad; whatever fails in these is no news ----

void StdNand::ProgramWhereBad(uint32_t blk, const BlockPlace& place, uint32_t pages, ConstBytes data) {
  for (const Dut dut : kAllDuts) {
    if (!IsBlockBad(dut, blk)) continue;
    for (uint32_t page = 0; page < pages; ++page) PageProgramDut(dut, blk, place, page, data);
  }
}

void StdNand::FillBadBlock() {
  constexpr uint32_t kFilledPages = 2;
  HostArray<uint8_t> zeros;
  zeros.Take(m_PageBytes, 0x00);
  ForEachPhysicalBlock([&](uint32_t blk, const BlockPlace& place) {
    const DutMask bad = DutsWithBadBlock(blk);
    if (bad != 0 && m_bb_mgr_p->EraseBadBlockBeforeFillWithZeros()) {
      const SocketsOut where_good(SocketsOut::AllExcept(bad));
      if (StartErase(blk, place)) PollEraseStatus(m_ReadyBit, m_ReadyBit);
    }
    ProgramWhereBad(blk, place, kFilledPages, zeros);
    return RESULT_PASS;
  });
}

void StdNand::MarkBadBlock() {
  constexpr uint32_t kMainWords = 2048;
  constexpr std::array<uint32_t, 4> kMarks = {2053, 2069, 2085, 2101};  // byte 5 of each section
  if (m_MainWords != kMainWords || m_PageBytes <= kMarks.back()) {
    Raise(ERR_CONFIG, "MarkBadBlock() can only run with large page device!");
  }
  HostArray<uint8_t> marked;
  marked.Take(m_PageBytes, kErased);
  for (const uint32_t at : kMarks) marked[at] = 0x00;
  ForEachPhysicalBlock([&](uint32_t blk, const BlockPlace& place) {
    ProgramWhereBad(blk, place, m_PagesPerBlock, marked);
    return RESULT_PASS;
  });
  ResetDevice();
  ChipEnable();
}

// ---- Pre-programmed blocks ----

ImagePageInfo StdNand::OneBlockChunk(Bytes buffer, uint32_t blk) const {
  return {.pBuffer = buffer.data(),
          .pBufferEnd = &buffer.back(),
          .imageOffset = blk * m_PagesPerBlock * m_PageBytes,
          .firstBlock = blk,
          .numBlocks = 1,
          .hostWide40 = UINT64_MAX};
}

OP_RESULT_E StdNand::PreProgVeriBlocks() {
  const uint32_t count = m_bb_mgr_p->GetNumBlocksPreProg();
  if (count == 0) return RESULT_PASS;
  dbgprintf("STDNAND::PreProgVeriBlocks()\n");
  SwitchToDie(0, nullptr);

  HostArray<uint8_t> buffer;
  buffer.Take(uint64_t{m_PagesPerBlock} * m_PageBytes, kErased, "No Enough Memory!");
  for (uint32_t index = 0; index < count; ++index) {
    if (const OP_RESULT_E result = PreProgramBlock(index, buffer)) return result;
  }
  // Every page's status has been collected. One more look would take the fail bit that filling a bad
  // block may have left on a DUT without a page here for a failure.
  SwitchToDie(0, nullptr);
  if (!ResetDevice()) return RESULT_PROGRAM_FAILED;
  ChipEnable();
  return RESULT_PASS;
}

OP_RESULT_E StdNand::PreProgramBlock(uint32_t index, Bytes buffer) {
  PerDut<uint32_t> phys = SameOnAllDuts(kNoBlock);
  uint32_t blk = m_bb_mgr_p->GetPreProgBlock(index, phys);
  if (blk < m_ImageBlocks) {
    if (!IsSelected(blk)) return RESULT_PASS;
    if (!ImageBytesGet(uint64_t{blk} * buffer.size(), buffer)) Raise(ERR_CONFIG, "ImageBufGet Failed");
    SelectBlock(blk, false);  // so that the image's own pass leaves it alone
    m_pPreProgFlags[index] = true;
  } else {
    blk = m_DevBlocks - 1;
    Fill(buffer, kErased);
  }
  if (StopRequested()) return RESULT_STOPPED;

  ImagePageInfo info = OneBlockChunk(buffer, blk);
  const BlockPlace place = PlaceOf(phys);
  return OnDutsWithPlace(info, blk, place, RESULT_PROGRAM_FAILED, [&] {
    if (ProgramBlock_Std(info, blk, place) != RESULT_PASS || GetProgResult() != RESULT_PASS) {
      return RESULT_PROGRAM_FAILED;
    }
    return FailAs(RESULT_VERIFY_FAILED, VerifyBlock_Std(info, blk, place));
  });
}

uint32_t StdNand::PreProgVeriBlocksFlagRestore() {
  const uint32_t count = m_bb_mgr_p->GetNumBlocksPreProg();
  for (uint32_t index = 0; index < std::min(count, m_pPreProgFlags.size()); ++index) {
    if (!std::exchange(m_pPreProgFlags[index], false)) continue;
    PerDut<uint32_t> phys = {};
    const uint32_t blk = m_bb_mgr_p->GetPreProgBlock(index, phys);
    if (blk < m_ImageBlocks) SelectBlock(blk, true);
  }
  return count;
}
