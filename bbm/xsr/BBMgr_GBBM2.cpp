#include "bbm/Scheme.h"
#include "bbm/xsr/ReservoirScheme.h"

namespace xsr {
namespace {

// The second half of the "LOCKPCHD" page, which is the partition table, comes from the image.
constexpr PageRule kLargePages[] = {
    {0, 0, Pairs(kULockPCH)},
    {0, 1, Pairs(kUBMP, kUBMPNext)},
    {2, 0, OverImage(Pairs(kLockPCHD))},
    {2, 1, Pairs(kLBMP, kLBMPNext)},
};

constexpr Design kDesign = {
    .special = kGbbm2Blocks,
    .plans = {.small_x8 = kGbbm2SmallPages, .small_x16 = kGbbm2SmallPages, .words_1024 = kLargePages},
};

class BBMgr_GBBM2 : public ReservoirScheme {
 public:
  BBMgr_GBBM2(const BB_SCHEME_PARAMS& params, uint32_t mark) : ReservoirScheme(params, mark, kDesign) {}
  ~BBMgr_GBBM2() override { dbgprintf("BBMgr_GBBM2: dtor\n"); }

 private:
  void PutSpares(const SectorSet& sectors, PageForm form) const override {
    if (form != PageForm::k512x16) ReservoirScheme::PutSpares(sectors, form);
  }
};

}  // namespace
}  // namespace xsr

BB_SCHEME(BBMgr_GBBM2, .id = 0x21, .name = "Samsung GBBM2", .construct = ConstructScheme<xsr::BBMgr_GBBM2>)
