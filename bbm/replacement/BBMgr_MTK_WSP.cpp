#include <algorithm>

#include "bbm/DutPages.h"
#include "bbm/Scheme.h"
#include "bbm/ecc/Hamming.h"
#include "bbm/replacement/RbaScheme.h"

namespace {

constexpr uint32_t kCodedBytes = 2048;
constexpr uint32_t kCodeSpareBytes = 64;

// The second half of each 16 spare bytes covers two chunks of 256 bytes, each with:
//
//   0  u16 LE  the odd parities
//   2  u16 LE  the even parities
void PutChunkCodes(ConstBytes main, Bytes spare) {
  for (uint32_t chunk = 0; chunk < kCodedBytes / kEccHalfSectorBytes; ++chunk) {
    const Parities parities = ParitiesOf(ConstSlice(main, chunk * kEccHalfSectorBytes, kEccHalfSectorBytes));
    const uint32_t at = 16 * (chunk / 2) + 8 + 4 * (chunk % 2);
    PutLe16(spare, at, parities.odd);
    PutLe16(spare, at + 2, parities.even);
  }
}

// The RBA is the top T + 2 blocks, and replaces the bad blocks below it in ascending order. The last two
// logical blocks go to the two highest good blocks, and get these tables over the image's bytes:
//
//   page 0, byte 12  u16 LE, the block after the last replacement
//   page 3           M bytes with a bit for each block, lowest first: 0 if it is replaced
//   page 4 on        T bytes, half a main area to a page: the replaced blocks as u16 LE, then 0xFF
//
// The target takes a 16-bit word low byte first.
class BBMgr_MTK_WSP : public RbaScheme {
 public:
  using RbaScheme::RbaScheme;
  ~BBMgr_MTK_WSP() override { dbgprintf("BBMgr_MTK_WSP: dtor\n"); }

  void Initialize() override {
    m_usBBTSize = SFValueGetPrivate("Bad Block Table Size");
    m_usBitMaskSize = SFValueGetPrivate("Bit Mask Table Size");
    RbaScheme::Initialize();
    LayOutAreas();
    CheckTablesFit();
    m_max_bad_blocks = m_usBBTSize;

    m_bad_block_table.Take(m_usBBTSize);
    m_bit_mask.Take(m_usBitMaskSize);
    m_page.Take(m_page_sz_bytes);

    SelectBlocks(m_usRBAStartNo, FirstTableBlock(), false);
    SelectBlocks(FirstTableBlock(), m_dev_blocks, true);
    Host().BlockSelCommit();
  }

  uint32_t NumBlocksProgGet() override { return m_dev_blocks; }
  uint32_t NumBlocksReadGet() override { return m_dev_blocks; }

  PerDut<uint32_t> BlockNumTranslate(uint32_t logical) override {
    if (logical >= m_dev_blocks) Raise(ERR_BLOCK_MAP);
    if (logical < m_usRBAStartNo) return Replaced(logical);
    if (logical < FirstTableBlock()) return SameOnAllDuts(logical);
    const uint32_t last_block = m_dev_blocks - 1;
    return ForEachDut([&](Dut dut) { return BadBlocks(dut).GoodDown(last_block, last_block - logical); });
  }

  PageData PageDataGet(uint32_t blk, uint32_t page, ImagePageInfo& info) override {
    if (blk >= m_dev_blocks || page >= m_pages_per_block) Raise(ERR_BLOCK_MAP);
    if (blk < m_usRBAStartNo) return BadBlockMgr::PageDataGet(blk, page, info);
    if (blk < FirstTableBlock()) return PageData::None();

    const ConstBytes image_page = ImagePage(blk, page, info);
    if (page == kNextBlockPage) {
      return Composed(image_page,
                      [&](Dut dut, Bytes main) { PutLe16(main, kNextBlockOffset, m_next_block[dut]); });
    }
    if (page == kBitMaskPage) {
      dbgprintf("Make BitMaskTable : blk = %d, page = %d\n", blk, page);
      return Composed(image_page, [&](Dut dut, Bytes main) { PutBytes(main, 0, m_bit_mask.All(dut)); });
    }
    if (page >= kFirstTablePage && page < TablePagesEnd()) {
      dbgprintf("Make BadBlkTable : blk = %d, page = %d\n", blk, page);
      return Composed(image_page, [&](Dut dut, Bytes main) { PutBytes(main, 0, TableSlice(dut, page)); });
    }
    return PageData::Gang(image_page);
  }

 private:
  static constexpr uint32_t kTableBlocks = 2;
  static constexpr uint32_t kNextBlockPage = 0;
  static constexpr uint32_t kNextBlockOffset = 12;
  static constexpr uint32_t kBitMaskPage = 3;
  static constexpr uint32_t kFirstTablePage = 4;
  static constexpr uint32_t kMostUncodedWords = 512;

  uint32_t FirstTableBlock() const { return m_dev_blocks - kTableBlocks; }
  uint32_t SliceBytes() const { return m_mainarea_sz_bytes / 2; }
  uint32_t TablePagesEnd() const { return kFirstTablePage + DivideRoundingUp(m_usBBTSize, SliceBytes()); }
  bool HasCodes() const { return m_page_size > kMostUncodedWords; }

  void LayOutAreas() {
    if (uint64_t{m_usBBTSize} + kTableBlocks > m_dev_blocks) {
      Raise(ERR_GENERAL, "RBA area exceeds device size.");
    }
    m_usRBABlkAmount = m_usBBTSize + kTableBlocks;
    m_usRBAStartNo = m_dev_blocks - m_usRBABlkAmount;
    CheckLayout(m_image_blocks, m_dev_blocks, RbaEnd::kAtDeviceEnd);
    if (m_image_blocks < m_dev_blocks) Raise(ERR_GENERAL, "The image blocks do not reach the table blocks.");
  }

  void CheckTablesFit() const {
    RequirePageSize(kNextBlockOffset + 2, 0);
    if (HasCodes()) RequirePageSize(kCodedBytes, kCodeSpareBytes);
    if (m_usBitMaskSize > m_mainarea_sz_bytes) {
      Raise(ERR_GENERAL, "Bit Mask Table Size exceeds the main area.");
    }
    RequirePagesPerBlock(TablePagesEnd());
  }

  // With T bad blocks at most, the replacements cannot reach the table blocks.
  bool BMPBufferGenerate(Dut dut) override {
    const BadBlockList bad = BadBlocks(dut);
    AssignReplacementsUp(bad, m_usRBAStartNo);
    const Bytes bit_mask = m_bit_mask.BlankPage(dut);
    const Bytes table = m_bad_block_table.BlankPage(dut);
    m_next_block[dut] = m_usRBAStartNo;

    for (uint32_t j = 0; j < bad.Count() && !IsInRba(bad[j].bad_blk); ++j) {
      const auto [block, replacement] = bad[j];
      if (j >= table.size() / 2 || block / 8 >= bit_mask.size()) {
        return IsActive(dut) &&
               FailDut(dut, 1, "Bad block Table overflow : %d bad blocks on DUT%d \n", bad.Count(), dut + 1);
      }
      PutLe16(table, 2 * j, block);
      bit_mask[block / 8] &= ~(1 << block % 8);
      m_next_block[dut] = replacement + 1;
    }
    return false;
  }

  ConstBytes TableSlice(Dut dut, uint32_t page) {
    const uint32_t from = (page - kFirstTablePage) * SliceBytes();
    return Slice(m_bad_block_table.All(dut), from, std::min(SliceBytes(), m_usBBTSize - from));
  }

  // The image's page after put_table(dut, main area), which sees the bytes as the target does.
  PageData Composed(ConstBytes image_page, auto put_table) {
    return m_page.ServePatched(image_page, [&](Bytes page, Dut dut) {
      ReverseUnits(page, m_dev_word_size);
      put_table(dut, MainArea(page));
      if (HasCodes()) PutChunkCodes(MainArea(page), SpareArea(page));
      ReverseUnits(page, m_dev_word_size);
    });
  }

  uint32_t m_usBBTSize = 0;      // T
  uint32_t m_usBitMaskSize = 0;  // M
  PerDut<uint32_t> m_next_block = {};
  DutPages m_bad_block_table;
  DutPages m_bit_mask;
  DutPages m_page;
};

}  // namespace

BB_SCHEME(BBMgr_MTK_WSP, .id = 0x94, .name = "WSP NAND Training", .construct = ConstructScheme<BBMgr_MTK_WSP>)
