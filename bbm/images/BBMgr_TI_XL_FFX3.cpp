#include "bbm/Scheme.h"
#include "bbm/images/TiImagesScheme.h"

namespace {

// Two code images below FlashFX 3.0, laid out for the X-Loader unless the job says otherwise.
class BBMgr_TI_XL_FFX3 : public TiImagesFlashFx3Scheme {
 public:
  using TiImagesFlashFx3Scheme::TiImagesFlashFx3Scheme;
  ~BBMgr_TI_XL_FFX3() override { dbgprintf("BBMgr_TI_XL_FFX3: dtor\n"); }

 private:
  void ReadSettings() override {
    m_Image1Start = 0;
    m_Image1Size = 52;
    m_Image2Start = 53;
    m_Image2Size = 56;
    m_FSStart = 165;
    TiImagesFlashFx3Scheme::ReadSettings();
    Log("1st ptn, start at blk #%d, total #%d blks\n", m_Image1Start, m_Image1Size);
    Log("2nd ptn, start at blk #%d, total #%d blks\n", m_Image2Start, m_Image2Size);
    Log("FFX ptn, start at blk #%d\n", m_FSStart);
  }
};

}  // namespace

BB_SCHEME(BBMgr_TI_XL_FFX3, .id = 0x8D, .name = "TI X-Loader and FFX3.0",
          .construct = ConstructScheme<BBMgr_TI_XL_FFX3>)
