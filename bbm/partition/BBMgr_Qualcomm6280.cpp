#include "bbm/Scheme.h"
#include "bbm/skip/BBMgr_Qualcomm.h"

namespace {

// Plain skipping under another name.
class BBMgr_Qualcomm6280 : public BBMgr_Qualcomm {
 public:
  using BBMgr_Qualcomm::BBMgr_Qualcomm;
  ~BBMgr_Qualcomm6280() override { dbgprintf("BBMgr_Qualcomm6280: dtor\n"); }
};

}  // namespace

BB_SCHEME(BBMgr_Qualcomm6280, .id = 0x37, .name = "Qualcomm MSM6280",
          .construct = ConstructScheme<BBMgr_Qualcomm6280>)
