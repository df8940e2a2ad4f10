#include "bbm/Scheme.h"
#include "bbm/skip/BBMgr_Qualcomm.h"

namespace {

// Plain skipping under another name.
class BBMgr_Qualcomm6550 : public BBMgr_Qualcomm {
 public:
  using BBMgr_Qualcomm::BBMgr_Qualcomm;
  ~BBMgr_Qualcomm6550() override { dbgprintf("BBMgr_Qualcomm6550: dtor\n"); }
};

}  // namespace

BB_SCHEME(BBMgr_Qualcomm6550, .id = 0x55, .name = "Qualcomm MSM6250",
          .construct = ConstructScheme<BBMgr_Qualcomm6550>)
