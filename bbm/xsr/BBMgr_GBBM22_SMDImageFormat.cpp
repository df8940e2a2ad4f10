#include "bbm/Scheme.h"
#include "bbm/xsr/SmdScheme.h"

namespace xsr {
namespace {

class BBMgr_GBBM22_SMDImageFormat : public SmdScheme {
 public:
  BBMgr_GBBM22_SMDImageFormat(const BB_SCHEME_PARAMS& params, uint32_t mark) : SmdScheme(params, mark) {
    dbgprintf("BBMgr_GBBM22_SMDImageFormat::ctor\n");
  }
  ~BBMgr_GBBM22_SMDImageFormat() override { dbgprintf("BBMgr_GBBM22_SMDImageFormat: dtor\n"); }
};

}  // namespace
}  // namespace xsr

BB_SCHEME(BBMgr_GBBM22_SMDImageFormat, .id = 0x5F, .name = "GBBM v2.2 for SMD Image Format",
          .construct = ConstructScheme<xsr::BBMgr_GBBM22_SMDImageFormat>)
