#include "bbm/Scheme.h"
#include "bbm/xsr/PcbOverImageScheme.h"

namespace xsr {
namespace {

constexpr Design kDesign = {
    .special = kGbbm2Blocks,
    .plans = {.small_x8 = kGbbm2SmallPages, .small_x16 = kGbbm2SmallPages, .words_1024 = kPcbOverImagePages},
    .dialect = {.unlocked_map = {.magic = 0xFAFE}},
};

// On large pages the flag is in the other byte of its word.
class BBMgr_GBBM2_PIA_ES : public PcbOverImageScheme {
 public:
  BBMgr_GBBM2_PIA_ES(const BB_SCHEME_PARAMS& params, uint32_t mark)
      : PcbOverImageScheme(params, mark, kDesign) {}
  ~BBMgr_GBBM2_PIA_ES() override { dbgprintf("BBMgr_GBBM2_PIA_ES: dtor\n"); }

 private:
  void PutSpares(const SectorSet& sectors, PageForm form) const override {
    PcbOverImageScheme::PutSpares(sectors, form);
    if (!IsSmall(form)) sectors.ExchangeSpares();
  }
};

}  // namespace
}  // namespace xsr

BB_SCHEME(BBMgr_GBBM2_PIA_ES, .id = 0x52, .name = "GBBM2 Endian Swapped PIA",
          .construct = ConstructScheme<xsr::BBMgr_GBBM2_PIA_ES>)
