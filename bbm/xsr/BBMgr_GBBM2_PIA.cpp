#include "bbm/Scheme.h"
#include "bbm/xsr/PiaScheme.h"

namespace xsr {
namespace {

constexpr PageRule kDoubledPages[] = {
    {0, 0, Doubled(kULockPCH)},   //
    {0, {2, 3}, Doubled(kUBMP)},  //
    {0, From(4), kSharedBlank},   //
    {2, 0, Doubled(kLockPCHD)},   //
    {2, 1, Doubled(kParti)},      //
    {2, {2, 3}, Doubled(kLBMP)},  //
    {2, From(4), kSharedBlank},
};

constexpr Design kDesign = {
    .special = kGbbm2Blocks,
    .plans = {.small_x8 = kPiaWholePages, .small_x16 = kDoubledPages, .words_1024 = kPiaLargePages},
};

class BBMgr_GBBM2_PIA : public PiaScheme {
 public:
  BBMgr_GBBM2_PIA(const BB_SCHEME_PARAMS& params, uint32_t mark) : PiaScheme(params, mark, kDesign) {
    dbgprintf("BBMgr_GBBM2_PIA::ctor\n");
  }
  ~BBMgr_GBBM2_PIA() override { dbgprintf("BBMgr_GBBM2_PIA: dtor\n"); }
};

}  // namespace
}  // namespace xsr

BB_SCHEME(BBMgr_GBBM2_PIA, .id = 0x3F, .name = "Samsung GBBM2 PIA For File",
          .construct = ConstructScheme<xsr::BBMgr_GBBM2_PIA>)
