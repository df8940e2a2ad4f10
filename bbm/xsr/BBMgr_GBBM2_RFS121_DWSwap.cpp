#include "bbm/Scheme.h"
#include "bbm/xsr/Gbbm22Scheme.h"

namespace xsr {
namespace {

constexpr Design kDesign = {
    .special = kGbbm22Blocks,
    .plans = Rfs121Scheme::kPlans,
    .dialect = {.order = ByteOrder::kBig},
};

// For a big-endian target. The flag word of the image's spares is exchanged on the way too.
class GBBM2_RFS121_DWSwap : public Rfs121Scheme {
 public:
  GBBM2_RFS121_DWSwap(const BB_SCHEME_PARAMS& params, uint32_t mark) : Rfs121Scheme(params, mark, kDesign) {
    dbgprintf("GBBM2_RFS121_DWSwap::ctor\n");
  }
  ~GBBM2_RFS121_DWSwap() override { dbgprintf("GBBM2_RFS121_DWSwap: dtor\n"); }

  PageData PageDataGet(uint32_t blk, uint32_t page, ImagePageInfo& info) override {
    const PageData data = Rfs121Scheme::PageDataGet(blk, page, info);
    if (blk >= m_UserBlkNum) return data;

    const Bytes copy = m_ComposedPage.Page(0);
    PutBytes(copy, 0, data.dut[0]);
    for (size_t at = 0; at + kSectorSpareBytes <= m_spare_sz_bytes; at += kSectorSpareBytes) {
      SwapBytes16(Slice(SpareArea(copy), at + kFlagWordAt, 2));
    }
    return PageData::Gang(copy);
  }

 private:
  static constexpr size_t kFlagWordAt = 4;

  void PutSpares(const SectorSet& sectors, PageForm form) const override {
    if (form == PageForm::k512x16) {
      sectors.PutFlags(kFlagWordAt);
    } else {
      Rfs121Scheme::PutSpares(sectors, form);
    }
    // Under the other kind of host ExchangeForBus does it, so the spares of a 16-bit bus are always
    // exchanged.
    if (m_dev_word_size == 2 && HostSwapsBytes()) sectors.ExchangeSpares();
  }
};

}  // namespace
}  // namespace xsr

BB_SCHEME(BBMgr_GBBM2_RFS121_DWSwap, .id = 0x84, .name = "Samsung GBBM2.2 For PIA DWSwap",
          .construct = ConstructScheme<xsr::GBBM2_RFS121_DWSwap>)
