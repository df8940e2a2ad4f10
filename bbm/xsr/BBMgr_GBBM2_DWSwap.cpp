#include "bbm/Scheme.h"
#include "bbm/ecc/Hamming.h"
#include "bbm/xsr/ReservoirScheme.h"

namespace xsr {
namespace {

constexpr PageRule kPages[] = {
    {0, {0, 1}, Whole(kULockPCH)},  //
    {0, {4, 7}, Whole(kUBMP)},      //
    {2, {0, 1}, Whole(kLockPCHD)},  //
    {2, {2, 3}, kPlainImage},       //
    {2, {4, 7}, Whole(kLBMP)},
};

constexpr Design kDesign = {.special = kGbbm2Blocks, .plans = {kPages, kPages, kPages, kPages}};

// For a target that reads 32-bit words in the other byte order: each word of a composed page is reversed.
class BBMgr_GBBM2_DWSwap : public ReservoirScheme {
 public:
  BBMgr_GBBM2_DWSwap(const BB_SCHEME_PARAMS& params, uint32_t mark)
      : ReservoirScheme(params, mark, kDesign) {}
  ~BBMgr_GBBM2_DWSwap() override { dbgprintf("BBMgr_GBBM2_DWSwap: dtor\n"); }

  PageData PageDataGet(uint32_t blk, uint32_t page, ImagePageInfo& info) override {
    const PageData data = ReservoirScheme::PageDataGet(blk, page, info);
    if (data.mode == DATA_MODE_SET) {
      for (const Dut dut : kAllDuts) SwapBytes32(m_ComposedPage.Page(dut));
    }
    return data;
  }

 private:
  static constexpr size_t kSmallPageFlagAt = 3;

  void SelectSpecialBlocks() override {
    SelectBlocks(m_UserBlkNum, m_dev_blocks, true, BLOCK_LIST_ERASE);
    ReservoirScheme::SelectSpecialBlocks();
  }

  // Pages of every size hold a single sector.
  bool HasRoomFor(PageForm) const override { return m_spare_sz_bytes >= kSectorSpareBytes; }

  void PutSpares(const SectorSet& sectors, PageForm form) const override {
    if (!IsSmall(form)) return sectors.PutFlags();
    sectors.PutFlags(kSmallPageFlagAt);
    sectors.PutCodes(EccGen_S);
  }
};

}  // namespace
}  // namespace xsr

BB_SCHEME(BBMgr_GBBM2_DWSwap, .id = 0x22, .name = "Samsung GBBM2",
          .construct = ConstructScheme<xsr::BBMgr_GBBM2_DWSwap>)
