#include "bbm/images/FlashFxScheme.h"

#include <bit>

namespace {

constexpr uint32_t kSmallPage = 512;
constexpr uint32_t kLargePage = 2048;
constexpr uint32_t kMostBadBlocks1_11 = 114;  // a few less than its 120 entries could describe

// The logarithm for blocks of 32 KB to 2 MB; any other size stands for itself.
constexpr uint32_t BlockSizeCode(uint32_t bytes) {
  const bool has_code = std::has_single_bit(bytes) && bytes >= 32 * 1024 && bytes <= 2 * 1024 * 1024;
  return has_code ? std::countr_zero(bytes) : bytes;
}

}  // namespace

// ---- Formats ----

FlashFxFormat FlashFxScheme::Format1_11() const {
  return {.data_blocks = m_usRBAStartNo,
          .block_size = BlockSizeCode(m_mainarea_sz_bytes * m_pages_per_block),
          .page_size = m_mainarea_sz_bytes <= kSmallPage ? kSmallPage : kLargePage,
          .map_bytes = kSmallPage,
          .most_bad_blocks = kMostBadBlocks1_11};
}

FlashFxFormat FlashFxScheme::Format1_11InWords() const {
  FlashFxFormat format = Format1_11();
  format.block_size = BlockWords();
  format.page_size = kSmallPage;
  return format;
}

FlashFxFormat FlashFxScheme::Format3_0() const {
  FlashFxFormat format = Format1_11();
  format.reserve_blocks = m_usRBABlkAmount;
  format.map_bytes = m_mainarea_sz_bytes;
  format.most_bad_blocks = FlashFxMap::EntriesIn(format.map_bytes) - FlashFxMap::kCopies;
  format.swapped = m_dev_word_size == 2;
  return format;
}

MarkCodes FlashFx3Scheme::GetSpecialBBmark() {
  static constexpr SPECIAL_BBMARK_E kCodes[] = {BBMARK_LOW_AND, BBMARK_SKIP, BBMARK_LOW_AND, BBMARK_SKIP,
                                                BBMARK_SKIP,    BBMARK_SKIP, BBMARK_END};
  return m_dev_word_size == 2 ? kCodes : MarkCodes{};
}

// ---- Set-up ----

void FlashFxScheme::Initialize() {
  m_max_bad_blocks = ReserveBlocks();
  BadBlockMgr::Initialize();
  LayOutReserve(m_image_blocks);
  SelectMapBlocks();
  LogCapacity();
}

void FlashFxScheme::LayOutReserve(uint32_t blocks) {
  m_usRBABlkAmount = m_max_bad_blocks;
  m_usRBAStartNo = m_TopBlock + 1 - m_usRBABlkAmount;
  CheckLayout(m_image_blocks, m_dev_blocks);
  if (m_usRBABlkAmount < FlashFxMap::kCopies) {
    Raise(ERR_GENERAL, "RBA area has no room for the two map blocks.");
  }
  m_usUserBlkAmount = UserBlockCount(blocks, /*least=*/0);

  const uint32_t map_bytes = MapFormat().map_bytes;
  RequirePageToFit(map_bytes <= m_page_sz_bytes && FlashFxMap::EntriesIn(map_bytes) >= FlashFxMap::kCopies);
  m_BMPPageBuf.Take(m_page_sz_bytes, FlashFxMap::kCopies);
  m_BlankPageBuf.Take(m_page_sz_bytes, kErased);
}

void FlashFxScheme::RequirePageToFit(bool fits, Where where) {
  if (!fits) Raise(ERR_CONFIG, "The page is too small for the FlashFX block map", where);
}

void FlashFxScheme::SelectMapBlocks() {
  SelectBlocks(m_usUserBlkAmount, NumBlocksProgGet(), true);
  Host().BlockSelCommit();
}

// ---- Power-up ----

bool FlashFxScheme::BMPBufferGenerate() {
  bool stop = false;
  for (const Dut dut : kAllDuts) {
    FlashFxMap map(MapFormat(), m_TopBlock);
    stop |= BlockMapGenerate(dut, map);
    for (uint32_t copy = 0; copy < FlashFxMap::kCopies; ++copy) {
      const Bytes page = m_BMPPageBuf.BlankPage(dut, copy);
      map.Compose(page, copy);
      FinishMapPage(page);
    }
  }
  return stop;
}

bool FlashFxScheme::BlockMapGenerate(Dut dut, FlashFxMap& map) {
  const bool placed = PlaceMapBlocks(dut, map) && PlaceReplacements(dut, map);
  return ReportShortage(dut, !placed || ExceedsReserve(dut), map.Overflowed() || ExceedsMap(dut));
}

// The copies take the highest two adjacent good blocks, and whatever lies above those is given up.
bool FlashFxScheme::PlaceMapBlocks(Dut dut, FlashFxMap& map) {
  const BadBlockList bad = BadBlocks(dut);
  m_BMPBlk[dut] = m_TopBlock - 1;
  for (uint32_t upper = m_TopBlock; upper > FirstFree(); --upper) {
    if (bad.CountIn(upper - 1, upper + 1) == 0) {
      m_BMPBlk[dut] = upper - 1;
      map.SetCopies(upper - 1);
      return true;
    }
    map.Set(upper, FlashFxMap::kUnusable);
  }
  return false;
}

// Replacements follow downward. A bad block of the reserve is only recorded when they get that far; the
// reserve's first block, if bad, takes them that one step further without using the block that it gets.
bool FlashFxScheme::PlaceReplacements(Dut dut, FlashFxMap& map) {
  const BadBlockList bad = BadBlocks(dut);
  uint32_t taken = m_BMPBlk[dut];
  for (BB_LIST_ENTRY& entry : bad) {
    if (entry.bad_blk < FirstReplaced() || entry.bad_blk > m_usRBAStartNo) continue;
    while (taken != 0 && bad.Contains(--taken)) map.Set(taken, FlashFxMap::kUnusable);
    entry.repl_blk = taken;
    if (entry.bad_blk >= FirstFree()) continue;
    if (taken < FirstFree()) return false;
    map.Set(taken, ReplacementEntry(entry.bad_blk));
  }
  return true;
}

bool FlashFxScheme::ReportShortage(Dut dut, bool of_reserve, bool of_entries) {
  const uint32_t listed = BadBlocks(dut).Count();
  bool stop = false;
  if (of_reserve) stop |= FailReserveTooSmall(dut, listed);
  if (of_entries) stop |= FailMapTableTooSmall(dut, listed);
  return stop;
}

// ---- Operations ----

PerDut<uint32_t> FlashFxScheme::BlockNumTranslate(uint32_t logical) {
  return ForEachDut([&](Dut dut) {
    return logical < m_usUserBlkAmount ? PlaceOf(dut, logical)
                                       : m_BMPBlk[dut] + (logical - m_usUserBlkAmount);
  });
}

BadBlockMgr::PageData FlashFxScheme::PageDataGet(uint32_t blk, uint32_t page, ImagePageInfo& info) {
  if (blk < m_usUserBlkAmount) return BadBlockMgr::PageDataGet(blk, page, info);
  if (page != 0) return PageData::Gang(m_BlankPageBuf);
  const uint32_t bmp_copy = blk - m_usUserBlkAmount;
  if (bmp_copy >= FlashFxMap::kCopies) Raise(ERR_CHECK_FAILED, "assert failed: bmp_copy<2 && bmp_copy>=0");
  return m_BMPPageBuf.Serve(bmp_copy);
}
