#include "bbm/Scheme.h"
#include "bbm/skip/BBMgr_Skip.h"

namespace {

// Plain skipping under another name.
class BBMgr_Qualcomm_V2 : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BBMgr_Skip;
  ~BBMgr_Qualcomm_V2() override { dbgprintf("BBMgr_Qualcomm_V2: dtor\n"); }
};

}  // namespace

BB_SCHEME(BBMgr_Qualcomm_V2, .id = 0x24, .name = "Qualcomm MSM6100 V2 style",
          .construct = ConstructScheme<BBMgr_Qualcomm_V2>)
