#include "bbm/Scheme.h"
#include "bbm/xsr/PcbOverImageScheme.h"

namespace xsr {
namespace {

constexpr Design kDesign = {
    .special = kGbbm2Blocks,
    .plans = {kGbbm2SmallPages, kGbbm2SmallPages, kPcbOverImagePages, kPcbOverImagePages},
};

class BBMgr_GBBM2_UPCB : public PcbOverImageScheme {
 public:
  BBMgr_GBBM2_UPCB(const BB_SCHEME_PARAMS& params, uint32_t mark)
      : PcbOverImageScheme(params, mark, kDesign) {}
  ~BBMgr_GBBM2_UPCB() override { dbgprintf("BBMgr_GBBM2_UPCB: dtor\n"); }
};

}  // namespace
}  // namespace xsr

BB_SCHEME(BBMgr_GBBM2_UPCB, .id = 0x1C, .name = "Samsung GBBM2_UPCB",
          .construct = ConstructScheme<xsr::BBMgr_GBBM2_UPCB>)
