#include <algorithm>

#include "bbm/DeviceChecks.h"
#include "bbm/DutPages.h"
#include "bbm/RelocationTable.h"
#include "bbm/Scheme.h"
#include "bbm/ecc/TwoLaneHamming.h"
#include "bbm/replacement/RbaScheme.h"

namespace {

// Keeps the image out of the top R blocks, and replaces bad blocks downwards from the top of a pool, which is
// the device's top unless a setting moves it. The last page of block 0 is the image's, but for:
//
//   0         the relocation table in the order of the bus, with room for R entries. It lists every bad
//             block, those in the pool or above it as not relocated
//   spare 40  the code of each sector, if "Spare area" asks for one
class BBMgr_Monahans : public RbaScheme {
 public:
  using RbaScheme::RbaScheme;
  ~BBMgr_Monahans() override { dbgprintf("BBMgr_Monahans: dtor\n"); }

  void Initialize() override {
    BadBlockMgr::Initialize();
    RequireLargePages(m_spare_sz_bytes);
    ReadPoolSize();
    m_with_codes = SettingOr(m_spec_func_spare_area_type, SPARE_AREA_UNUSED) != SPARE_AREA_UNUSED;
    m_keep_table_pages_erased = SettingOr("MON: Force filling FF to reserved bad block tables", 0) == 1;
    m_pool_top = SettingOr("MON: Next Block of Reserved Area", m_dev_blocks);

    RequirePagesPerBlock(kTablePages);
    if (m_with_codes && m_mainarea_sz_bytes > kMostCodedBytes) {
      Raise(ERR_GENERAL, "The spare area has no room for the ECC of more than 2048 bytes");
    }

    const uint32_t below_rba = m_dev_blocks - m_usRBABlkAmount;
    m_usUserBlkAmount = std::min(m_image_blocks, below_rba);
    SelectBlocks(below_rba, m_dev_blocks, false);
    Host().BlockSelCommit();
    m_relocation_page.Take(m_page_sz_bytes, 1, "No Enough memory allocated\n");
  }

  // A replacement that the pool's top has put past the device's end, or below block 0, is no place.
  PerDut<uint32_t> BlockNumTranslate(uint32_t logical) override { return Replaced(logical); }

  // A replacement that a low pool has put onto a block that takes its own data.
  DutMask DutsWithoutPlace(uint32_t logical) override {
    return DutsWhere([&](Dut dut) {
      const uint32_t phys = BadBlocks(dut).Replacement(logical);
      return phys != logical && IsProgrammed(phys);
    });
  }

  PageData PageDataGet(uint32_t blk, uint32_t page, ImagePageInfo& info) override {
    if (blk >= NumBlocksProgGet() || page >= m_pages_per_block) Raise(ERR_BLOCK_MAP);
    const ConstBytes image_page = ImagePage(blk, page, info);
    if (blk != 0 || page < m_pages_per_block - kTablePages) return PageData::Gang(image_page);
    if (page == m_pages_per_block - 1) return RelocationPage(image_page);
    return m_keep_table_pages_erased ? PageData::None() : PageData::Gang(image_page);
  }

 private:
  static constexpr uint32_t kSpareBytes = 64;
  static constexpr uint32_t kMostCodedBytes = 2048;
  // The end of block 0, which is set aside for relocation tables. Ours is the last page.
  static constexpr uint32_t kTablePages = 24;

  void ReadPoolSize() {
    const uint32_t blocks = SpecialFeature("MON: Number of Reserved blocks");
    if (blocks > m_dev_blocks) {
      Raise(ERR_GENERAL, "the value of 'MON: Number of Reserved blocks' is over range!");
    }
    if (RelocationTableBytes(blocks) >= m_mainarea_sz_bytes) {
      Raise(ERR_GENERAL, "No Enough space for the BB table\n");
    }
    m_usRBABlkAmount = blocks;
  }

  bool BMPBufferGenerate(Dut dut) override {
    const BadBlockList bad = BadBlocks(dut);
    const Bytes page = m_relocation_page.BlankPage(dut);
    if (bad.Count() > m_usRBABlkAmount) {
      return FailDut(dut, 1, "Found too many bad blocks: %d, on DUT%d, max allowed is %d \n", bad.Count(),
                     SocketOf(dut), m_usRBABlkAmount);
    }

    AssignReplacementsDown(bad, m_pool_top - 1);
    const ByteOrder order = m_dev_word_size == 2 ? ByteOrder::kBig : ByteOrder::kLittle;
    const uint32_t pool_start = m_pool_top - m_usRBABlkAmount;
    PutRelocationHeader(page, order, bad.Count());
    for (uint32_t j = 0; j < bad.Count(); ++j) {
      const auto [block, replacement] = bad[j];
      PutRelocationEntry(page, order, j, block, block >= pool_start ? kNotRelocated : replacement);
    }
    return false;
  }

  bool IsProgrammed(uint32_t block) const { return block < m_usUserBlkAmount && IsSelected(block); }

  PageData RelocationPage(ConstBytes image_page) {
    const size_t table_bytes = RelocationTableBytes(m_usRBABlkAmount);
    for (const Dut dut : kAllDuts) {
      const Bytes page = m_relocation_page.Page(dut);
      PutBytes(page, table_bytes, image_page.subspan(table_bytes));
      if (m_with_codes) PutMonahansCodes(MainArea(page), SpareArea(page), m_dev_word_size);
    }
    return m_relocation_page.Serve();
  }

  uint32_t m_pool_top = 0;  // the block above the first replacement
  bool m_with_codes = false;
  bool m_keep_table_pages_erased = false;
  DutPages m_relocation_page;
};

}  // namespace

BB_SCHEME(BBMgr_Monahans, .id = 0x6C, .name = "Monahans BBM", .construct = ConstructScheme<BBMgr_Monahans>)
