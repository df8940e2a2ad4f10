#include "bbm/Scheme.h"
#include "bbm/images/TiImagesScheme.h"

namespace {

// Two code images below FlashFX 3.0.
class BBMgr_TI_Partition_FX3 : public TiImagesFlashFx3Scheme {
 public:
  using TiImagesFlashFx3Scheme::TiImagesFlashFx3Scheme;
  ~BBMgr_TI_Partition_FX3() override { dbgprintf("BBMgr_TI_Partition_FX3: dtor\n"); }
};

}  // namespace

BB_SCHEME(BBMgr_TI_Partition_FX3, .id = 0x5B, .name = "TI Partition with FlashFX 3.0",
          .construct = ConstructScheme<BBMgr_TI_Partition_FX3>)
