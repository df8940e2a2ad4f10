#include "bbm/Scheme.h"
#include "bbm/xsr/Gbbm22Scheme.h"

namespace xsr {
namespace {

constexpr Design kDesign = {.special = kGbbm22Blocks, .plans = Rfs121Scheme::kPlans};

class BBMgr_GBBM2_PIA_RFS121 : public Rfs121Scheme {
 public:
  BBMgr_GBBM2_PIA_RFS121(const BB_SCHEME_PARAMS& params, uint32_t mark)
      : Rfs121Scheme(params, mark, kDesign) {
    dbgprintf("BBMgr_GBBM2_PIA_RFS121::ctor\n");
  }
  ~BBMgr_GBBM2_PIA_RFS121() override { dbgprintf("BBMgr_GBBM2_PIA_RFS121: dtor\n"); }
};

}  // namespace
}  // namespace xsr

BB_SCHEME(BBMgr_GBBM2_PIA_RFS121, .id = 0x4D, .name = "Samsung GBBM2.2 For PIA File",
          .construct = ConstructScheme<xsr::BBMgr_GBBM2_PIA_RFS121>)
