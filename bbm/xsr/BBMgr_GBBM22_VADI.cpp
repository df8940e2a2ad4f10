#include "bbm/Scheme.h"
#include "bbm/xsr/SmdScheme.h"

namespace xsr {
namespace {

// Composes its sectors, and judges the maps, anew whenever an operation starts on the image's first page.
class BBMgr_GBBM22_VADI : public SmdScheme {
 public:
  BBMgr_GBBM22_VADI(const BB_SCHEME_PARAMS& params, uint32_t mark) : SmdScheme(params, mark) {
    dbgprintf("BBMgr_GBBM22_VADI::ctor\n");
  }
  ~BBMgr_GBBM22_VADI() override { dbgprintf("BBMgr_GBBM22_VADI: dtor\n"); }

  PageData PageDataGet(uint32_t blk, uint32_t page, ImagePageInfo& info) override {
    if (blk == 0 && page == 0) PCBBufferGenerate();  // a stop would have ended the power-up already
    return SmdScheme::PageDataGet(blk, page, info);
  }
};

}  // namespace
}  // namespace xsr

BB_SCHEME(BBMgr_GBBM22_VADI, .id = 0x70, .name = "VADI GBBM v2.2",
          .construct = ConstructScheme<xsr::BBMgr_GBBM22_VADI>)
