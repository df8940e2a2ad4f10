#include <algorithm>

#include "bbm/DeviceChecks.h"
#include "bbm/Scheme.h"
#include "bbm/replacement/RbaScheme.h"

namespace {

// Programs the blocks below the RBA where they lie, replaces the bad ones from the whole RBA, and writes
// nothing of its own.
class BBMgr_Bad_Block_Copy_Area : public RbaScheme {
 public:
  using RbaScheme::RbaScheme;
  ~BBMgr_Bad_Block_Copy_Area() override { dbgprintf("BBMgr_Bad_Block_Copy_Area: dtor\n"); }

  void Initialize() override {
    RbaScheme::Initialize();
    ReadRba(Missing::kIsZero);
    RequireImageFitsDevice(m_image_blocks, m_dev_blocks);
    CheckRbaEnd(m_dev_blocks);
    m_max_bad_blocks = ReplacementBlockCount(1);
    if (m_usRBABlkAmount > m_image_blocks) Raise(ERR_GENERAL, "RBA area exceeds the image blocks.");

    m_usUserBlkAmount = std::min(m_usRBAStartNo, m_image_blocks);
    LimitUserData(m_image_blocks - m_usRBABlkAmount);
    UserDataSizeCheck(ImageOffset(m_usUserBlkAmount));  // less, with an RBA that is not at the top
  }

 private:
  bool BMPBufferGenerate(Dut dut) override { return ReplaceFromRba(dut, 0); }
};

}  // namespace

BB_SCHEME(BBMgr_Bad_Block_Copy_Area, .id = 0x89, .name = "Bad Block Copy Area style",
          .construct = ConstructScheme<BBMgr_Bad_Block_Copy_Area>)
