#include "bbm/Scheme.h"
#include "bbm/skip/BBMgr_Qualcomm.h"

namespace {

// Plain skipping under another name.
class BBMgr_Qualcomm6250 : public BBMgr_Qualcomm {
 public:
  using BBMgr_Qualcomm::BBMgr_Qualcomm;
  ~BBMgr_Qualcomm6250() override { dbgprintf("BBMgr_Qualcomm6250: dtor\n"); }
};

}  // namespace

BB_SCHEME(BBMgr_Qualcomm6250, .id = 0x55, .name = "Qualcomm MSM6250",
          .construct = ConstructScheme<BBMgr_Qualcomm6250>)
