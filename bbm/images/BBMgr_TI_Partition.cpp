#include "bbm/Scheme.h"
#include "bbm/images/TiImagesScheme.h"

namespace {

// Two code images below FlashFX 1.11. The map covers the whole device, so a bad block that an image skips
// still takes a block of the reserve.
class BBMgr_TI_Partition : public TiImagesScheme {
 public:
  using TiImagesScheme::TiImagesScheme;
  ~BBMgr_TI_Partition() override { dbgprintf("BBMgr_TI_Partition: dtor\n"); }

 private:
  FlashFxFormat MapFormat() const override { return Format1_11InWords(); }
};

}  // namespace

BB_SCHEME(BBMgr_TI_Partition, .id = 0x46, .name = "TI Partition",
          .construct = ConstructScheme<BBMgr_TI_Partition>)
