#include "bbm/Scheme.h"
#include "bbm/images/FlashFxScheme.h"

namespace {

// FlashFX 1.11 on the whole device.
class BBMgrDatalight : public FlashFxScheme {
 public:
  using FlashFxScheme::FlashFxScheme;
  ~BBMgrDatalight() override { dbgprintf("BBMgrDatalight: dtor\n"); }

 private:
  FlashFxFormat MapFormat() const override { return Format1_11(); }
};

}  // namespace

BB_SCHEME(BBMgr_Datalight, .id = 0x0C, .name = "Datalight FlashFX Pro 1.11",
          .construct = ConstructScheme<BBMgrDatalight>)
