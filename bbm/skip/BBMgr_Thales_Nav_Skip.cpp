#include "bbm/Scheme.h"
#include "bbm/skip/BBMgr_Skip.h"

namespace {

// Plain skipping under another name.
class BBMgr_Thales_Nav_Skip : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BBMgr_Skip;
  ~BBMgr_Thales_Nav_Skip() override { dbgprintf("BBMgr_Thales_Nav_Skip: dtor\n"); }
};

}  // namespace

BB_SCHEME(BBMgr_Thales_Nav_Skip, .id = 0x17, .name = "Thales Navigation Skip",
          .construct = ConstructScheme<BBMgr_Thales_Nav_Skip>)
