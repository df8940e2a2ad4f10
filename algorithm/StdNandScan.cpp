// The bad-block scan: every block of every die, on all sockets at once.
#include <bit>

#include "algorithm/MarkCode.h"
#include "algorithm/StdNandWalk.h"
#include "platform/Processor.h"

namespace {

// Finds the bad blocks of all sockets, by the scheme's own styles or by the factory marks. In the
// scheme's styles the block manager names the pages, judges what was read and fills the bitmap;
// the factory scan writes one DUT mask per block itself. If a scheme style yields no bitmap, the
// factory scan takes over, unless the detection setting forbids it. Both ways check the device ID
// along the walk and change the FPGA's compare mask, which ScanScope restores at the end.
constexpr uint32_t kScanStartSpins = 5'000;
// "bad block detection" = 1 allows no falling back on the factory marks.
constexpr uint32_t kSchemeStyleOnly = 1;

// With "Bad Block Flag Type", a block is bad where a word equals a flag, not where it is not erased.
std::optional<uint16_t> BadBlockFlag() {
  // No value means the usual comparison with the erased word. Once the type is set, a missing flag
  // raises an error, for there is no default to compare with.
  if (SettingOr("Bad Block Flag Type", 0) == 0) return std::nullopt;
  const std::optional<uint32_t> flag = Setting("Special BB flag");
  if (!flag) Raise(ERR_CONFIG, "Cannot find Special BB mark");
  return static_cast<uint16_t>(*flag);
}

}  // namespace

// Tells the host of the scan, and gives back the compare mask that the scan borrows.
class StdNand::ScanScope {
 public:
  explicit ScanScope(StdNand& nand) : m_nand(nand) { Host().BBScanModeSet(0); }
  ScanScope(const ScanScope&) = delete;
  ~ScanScope() {
    m_nand.LoadDefaultCompareMask();
    Host().BBScanModeSet(1);
  }

 private:
  StdNand& m_nand;
};

bool StdNand::BadBlockMemUpdate(BadBlockInfo bitmap) {
  const ScanScope scan(*this);
  platform::Spin(kScanStartSpins);
  if (!ResetDevice()) return false;
  m_bb_mgr_p->BB_InitialHandleBBMark();
  if (m_BBMarkStyle == BBMARK_DEFAULT) return ScanFactoryMarks(bitmap);

  ChipEnable();
  if (m_BBMarkStyle == BBMARK_TABLE) {
    ReadSchemeTables();
  } else {
    CheckSchemePages();
  }
  // The two scheme paths return nothing, even when they give up early. Their outcome is judged
  // here, first by the sockets still active and then by whether the block manager can deliver a
  // bitmap.
  if (ActiveDUTMaskGet() == 0) {
    dbgprintf("No active sockets left!\n");
    return false;
  }
  if (m_bb_mgr_p->BB_GetBadBlockInfo(bitmap)) {
    dbgprintf("m_bb_mgr_p->BB_GetBadBlockInfo(BadBlockInfo_p) return TRUE\n");
    return ResetDevice();
  }
  if (m_BBDetection == kSchemeStyleOnly) {
    Log("BB mark style As error met\n");
    // The answer is not used: the scan fails whether or not the host would go on.
    MisCompare(BB_CHECK, ActiveDUTMaskGet(), 0, 0);
    return false;
  }
  Log("Use BBMARK_DEFAULT BB mark style As error met\n");
  return ResetDevice() && ScanFactoryMarks(bitmap);
}

// A device that has lost contact reads as all ones, and so as free of bad blocks: its ID shows that it is
// still there. False: the host said stop.
bool StdNand::SafetyIDCheck(uint32_t blk, uint32_t& marks_seen) {
  if (m_bNoSafetyIDCheck) return true;
  // A mark seen since the last check shows that the device does not read as all ones, so with this
  // layout option the ID read can be saved. The exchange clears the count in any case, so one mark
  // excuses one check and not all later ones.
  if (std::exchange(marks_seen, 0) != 0 && Has(LAYOUT_REPEAT_COMMANDS)) return true;
  SendIdCommand();
  const IdMismatch mismatch = CompareBothIds();
  if (mismatch.duts == 0) return true;
  Log("StdNand::BadBlockMemUpdate(): ID read failed at blk=%d on socket(s): %s", blk,
      SocketList(mismatch.duts).c_str());
  return MisCompare(ID_CHECK, mismatch.duts, 0, mismatch.expected);
}

// ---- The scheme's own styles ----

bool StdNand::StartSchemePageRead(uint32_t blk, const BlockPlace& place, uint32_t page) {
  switch (SendPageRead(blk, place, page, ReadPurpose::kInspect)) {
    case ReadStart::kReady: return true;
    case ReadStart::kStayedBusy: dbgprintf("BusyWait(m_read_timeout, READ, addr) != 0\n"); break;
    case ReadStart::kNotAddressed:
      if (HasTwoCycleRead()) {
        dbgprintf(
            "BBMARK_TABLE BlkAddSet(READ_MAIN_ARRAY, false, usBlkCnt, dieblocks, checkpageindex, "
            "m_read_timeout) != 0\n");
      } else {
        dbgprintf("BlkAddSet(READ_MAIN_ARRAY, true, usBlkCnt, dieblocks, checkpage, m_read_timeout) != 0\n");
      }
      break;
  }
  return false;
}

void StdNand::ReadSchemeTables() {
  PerDut<HostArray<uint8_t>> pages;
  // Two bytes are kept per word whatever the data width, which is why the offsets below are 2 *
  // word.
  for (auto& page : pages) page.Take(2 * m_PageWords, kErased, "No enough memory allocated\n");

  // The product is formed in 64 bits so that it cannot overflow. It caps the loop, however many
  // pages the block manager claims to have.
  const uint64_t device_pages = uint64_t{m_PagesPerBlock} * m_DevBlocks;
  for (uint32_t i = 0; i < device_pages && i < m_bb_mgr_p->BB_TableGetNumPages(); ++i) {
    uint32_t blk = 0;
    uint32_t page = 0;
    if (!m_bb_mgr_p->BB_TableQueryPage(i, blk, page)) return;
    const BlockPlace place = PlaceOf(blk);
    if (place.outside != 0 || page >= m_PagesPerBlock) continue;  // a small device has no such page

    // A fresh zero for each page: no mark can excuse the ID check here, only m_bNoSafetyIDCheck
    // can.
    uint32_t no_marks = 0;
    SwitchToDie(place.die[0], nullptr);
    if (!SafetyIDCheck(blk, no_marks)) return;
    SwitchToDie(place.die[0], nullptr);
    if (!StartSchemePageRead(blk, place, page)) return;
    for (uint32_t word = 0; word < m_PageWords; ++word) {
      m_pNandAPI->SetDataPins(kErasedWord, true);
      // The result of the comparison is dropped, as the block manager wants the data itself. Each
      // DUT's latched word is stored instead, word 3 at bytes 6 and 7.
      m_pNandAPI->ReadCycle();
      for (const Dut dut : kAllDuts) PutBe16(pages[dut], 2 * word, m_pNandAPI->Latched(dut));
    }
    const auto views = ForEachDut([&](Dut dut) { return ConstBytes(pages[dut]); });
    if (!m_bb_mgr_p->BB_TableAnalyzeResult(i, views)) return;
  }
}

void StdNand::CheckSchemePages() {
  HostArray<uint16_t> expected, ignored, differing;
  expected.Take(m_PageWords, kErasedWord, "NO enough memory for pcompdata\n");
  ignored.Take(m_PageWords, m_DefBBMarkCompMask, "NO enough memory for pcompmask\n");
  differing.Take(m_PageWords, 0, "NO enough memory for pcompresult\n");

  uint32_t marks_seen = 0;
  ForEachPhysicalBlock([&](uint32_t blk, const BlockPlace& place) {
    if (!SafetyIDCheck(blk, marks_seen)) return RESULT_STOPPED;
    for (uint32_t j = 0; j < m_PagesPerBlock && j < m_bb_mgr_p->BB_MarkGetNumPages(blk); ++j) {
      uint32_t page = 0;
      m_bb_mgr_p->BB_MarkQueryPage(j, blk, page, expected, ignored);
      // A page that cannot be read ends only this block; the walk goes on with the next one. In
      // ReadSchemeTables the same failure ends the whole reading.
      if (!StartSchemePageRead(blk, place, page)) break;
      for (uint32_t word = 0; word < m_PageWords; ++word) {
        // Mask and data can change from word to word, and the comparison happens in the read cycle
        // itself, so both must be written before it.
        m_pCmpMask.Write(ignored[word]);
        m_pCmpData.Write(expected[word]);
        m_pNandAPI->SetDataPins(kErasedWord, true);
        differing[word] = m_pNandAPI->ReadCycle();
      }
      const uint16_t verdict = m_bb_mgr_p->BB_MarkAnalyzePageResult(j, blk, differing);
      // The verdict holds two masks. The low byte only tells SafetyIDCheck that the device
      // answers; the high byte ends the scan if it names an active DUT. So 0x0201 counts as a mark
      // seen, and stops the walk if the DUT of mask 0x02 is active.
      if ((verdict & 0xFF) != 0) ++marks_seen;
      if (((verdict >> 8) & ActiveDUTMaskGet()) != 0) return RESULT_STOPPED;
    }
    return RESULT_PASS;
  });
}

// ---- The factory marks ----

uint32_t StdNand::GetBBMarkPages(uint32_t) {
  constexpr uint32_t kChoices =
      LAYOUT_MARK_ON_FIRST_PAGE | LAYOUT_MARK_ON_LAST_PAGE_BUT_ONE | LAYOUT_MARK_ON_LAST_PAGE;
  const uint32_t chosen = m_DevParms->LayoutOptions & kChoices;
  // One page per layout bit set. With none set there are two, which GetRealBBMarkPage turns into
  // pages 0 and 1.
  return chosen != 0 ? std::popcount(chosen) : 2;
}

// Gives the j-th page among the chosen ones by counting j down at each option that is set. With
// first and last page chosen and 64 pages per block, j = 0 gives page 0 and j = 1 gives page 63.
// With no option set, j itself is the page. Keep j below GetBBMarkPages, or the leftover count
// comes back as a page.
uint32_t StdNand::GetRealBBMarkPage(uint32_t, uint32_t j) {
  const std::pair<LAYOUT_OPTION_E, uint32_t> choices[] = {
      {LAYOUT_MARK_ON_FIRST_PAGE, 0},
      {LAYOUT_MARK_ON_LAST_PAGE_BUT_ONE, m_PagesPerBlock - 2},
      {LAYOUT_MARK_ON_LAST_PAGE, m_PagesPerBlock - 1}};
  for (const auto& [option, page] : choices) {
    if (Has(option) && j-- == 0) return page;
  }
  return j;
}

bool StdNand::ScanFactoryMarks(BadBlockInfo bitmap) {
  ChipEnable();
  bool complete = true;
  uint32_t marks_seen = 0;
  const OP_RESULT_E result = ForEachPhysicalBlock([&](uint32_t blk, const BlockPlace& place) {
    if (!SafetyIDCheck(blk, marks_seen)) return RESULT_STOPPED;
    DutMask bad = 0;
    for (uint32_t j = 0; j < GetBBMarkPages(blk); ++j) {
      const uint32_t page = GetRealBBMarkPage(blk, j);
      if (Has(RESET_BEFORE_MARK_READ) && !SendReset()) return RESULT_STOPPED;
      if (!StartMarkRead(place, page)) {
        // A timeout does not stop the walk: the block is entered with the marks found so far, and
        // the scan as a whole returns false at the end.
        complete = false;
        break;
      }
      const DutMask marked = ReadMark(blk, page);
      if (marked != 0) ++marks_seen;
      // One marked page is enough to make the block bad for that DUT.
      bad |= marked;
    }
    if (m_bFill00InitialBB && bad != 0) ZeroMarkPages(blk, place, bad);
    CHECK(blk < bitmap.size());
    bitmap[blk] = bad;
    return RESULT_PASS;
  });
  // The order counts: a stopped walk skips this reset, while an incomplete one still gets it
  // before the scan fails.
  return result == RESULT_PASS && ResetDevice() && complete;
}

// The spare word at which the reading of a mark starts.
uint32_t StdNand::MarkColumn() {
  // In these two cases a list of codes is compared word by word from the start of the spare area,
  // so the offset of a single mark does not apply.
  const bool table_from_word_0 =
      m_bb_mgr_p->HasSpecialBBmark() || (HasSmall16BitPages(m_MainWords) && m_bSmallPageMarkPlaced);
  return table_from_word_0 ? 0 : m_BadBlkmarkOffset;
}

uint16_t StdNand::MarkCompareMask() const {
  if (m_DataWidth != 16 || !m_bUse8BitBadBlockMarking) return m_BBMarkCompMask;
  return HostSwapsBytes() ? kCompareLowByte : kCompareHighByte;
}

bool StdNand::StartMarkRead(const BlockPlace& place, uint32_t page) {
  const NAND_COMMAND_E command = HasTwoCycleRead() ? READ_MAIN_ARRAY : READ_SPARE_ARRAY;
  // A two-cycle read addresses the page as a whole, with the spare words behind the main ones:
  // with 1024 main words, spare word 5 is column 1029. READ_SPARE_ARRAY counts from the spare
  // area, so there it stays 5.
  SendAddressed(command, place, page, MarkColumn() + (HasTwoCycleRead() ? m_MainWords : 0));
  if (HasTwoCycleRead()) m_pNandAPI->CommandWrite(READ_CONFIRM);
  if (!BusyWait(m_read_timeout, READ, DeviceAddrCompute(place.dieblk[0], page))) return false;
  platform::Spin(kCyclePause);
  m_pNandAPI->CommandWrite(command);  // leaves the status mode
  if (Has(BUS_TWO_CYCLE_READ_STRICT)) m_pNandAPI->CommandWrite(READ_CONFIRM);
  return true;
}

DutMask StdNand::ReadMark(uint32_t blk, uint32_t page) {
  m_pCmpMask.Write(MarkCompareMask());
  m_pCmpData.Write(kErasedWord);
  m_pNandAPI->SetDataPins(kErasedWord, true);
  DutMask marked = 0;
  if (m_bb_mgr_p->HasSpecialBBmark()) {
    marked = SpecialBBmarkCompare(m_bb_mgr_p->GetSpecialBBmark());
  } else if (HasSmall16BitPages(m_MainWords)) {
    marked = SpecialBBmarkCompare(SmallPageMarkCodes());
  } else {
    // Without codes, one word decides: a DUT is marked if it differs from the erased word in a bit
    // that the mask does not ignore.
    marked = m_pNandAPI->ReadCycle();
  }
  LoadDefaultCompareMask();

  for (const Dut dut : kAllDuts) {
    if (!HasDut(marked, dut)) continue;
    if (const uint16_t value = m_pNandAPI->Latched(dut) & ~m_DefBBMarkCompMask) {
      dbgprintf("StdNand::BadBlockMemUpdate(): read 0x%X on blk %d, page %d on DUT%d\n", value, blk, page,
                dut + 1);
    }
  }
  return marked;
}

// Reads one word per code, and returns the DUTs whose words say "bad".
DutMask StdNand::SpecialBBmarkCompare(MarkCodes codes) {
  const std::optional<uint16_t> flag = BadBlockFlag();
  const uint16_t saved_mask = m_pCmpMask.Read();
  // With a flag loaded, the comparison turns round: a DUT that differs does not hold the flag, and
  // so is not bad. Hence the inversion below.
  if (flag) m_pCmpData.Write(*flag);

  std::optional<DutMask> bad;
  for (const SPECIAL_BBMARK_E code : WithinSpare(codes, m_SpareWords - MarkColumn())) {
    const std::optional<MarkCompare> compare = CompareOf(code);
    if (!compare) {
      // A code without a comparison still takes its read cycle, or the codes after it would be
      // compared with the wrong words.
      m_pNandAPI->ReadCycle();
      continue;
    }
    m_pCmpMask.Write(compare->ignored_bits);
    DutMask marked = m_pNandAPI->ReadCycle();
    // A DUT that is off never differs, which must not count as holding the flag.
    if (flag) marked = ~marked & ActiveDUTMaskGet();
    // The codes combine strictly from left to right, and the first one just sets the start value.
    // Masks 0x3, then AND 0x1, then OR 0x4 give 0x1 and finally 0x5.
    bad = !bad ? marked : compare->is_and ? *bad & marked : *bad | marked;
    if (compare->is_and && *bad == 0) break;
  }

  m_pCmpMask.Write(saved_mask);
  m_pCmpData.Write(kErasedWord);
  return bad.value_or(0);
}

void StdNand::ZeroMarkPages(uint32_t blk, const BlockPlace& place, DutMask duts) {
  HostArray<uint8_t> zeros;
  zeros.Take(m_PageBytes, 0x00);
  for (const Dut dut : kAllDuts) {
    if (!HasDut(duts, dut)) continue;
    for (uint32_t j = 0; j < GetBBMarkPages(blk); ++j) {
      // The zeros cover the whole page, not just the mark, on the same pages that the scan reads.
      // Each DUT is programmed by itself, since the block may be good on the others.
      PageProgramDut(dut, blk, place, GetRealBBMarkPage(blk, j), zeros);
    }
  }
}

DutMask StdNand::DutsWithBadBlock(uint32_t blk) const {
  // The table is indexed by physical block, so the range is checked before the access.
  if (blk >= m_DevBlocks) Raise(ERR_CHECK_FAILED, "assert failed: nBlockNum<m_DevBlocks");
  return m_PrimaryBadBlockInfo_p[blk];
}
