#include <algorithm>

#include "bbm/DeviceChecks.h"
#include "bbm/Scheme.h"

namespace {

// Keeps block 0 in place and skips from block 1 on; both must be good. No room is set aside for bad blocks,
// so the image has to leave it.
class BBMgr_Devovov_S4 : public BadBlockMgr {
 public:
  BBMgr_Devovov_S4(const BB_SCHEME_PARAMS& params, uint32_t mark_offset) : BadBlockMgr(params, mark_offset) {
    dbgprintf("BBMgr_Devovov_S4: ctor \n");
  }
  ~BBMgr_Devovov_S4() override { dbgprintf("BBMgr_Devovov_S4: dtor\n"); }

  void Initialize() override {
    dbgprintf("Initialize \n");
    BadBlockMgr::Initialize();
    RequireImageFitsDevice(m_image_blocks, m_dev_blocks);
  }

  PerDut<uint32_t> BlockNumTranslate(uint32_t logical) override {
    return logical == kBootBlock ? SameOnAllDuts(kBootBlock) : BlockNumTranslate_Skip(logical, kDmssBlock);
  }
  uint32_t NumBlocksProgGet() override { return std::min(m_image_blocks, m_dev_blocks); }
  uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }

  bool BadBlocksReadNotify() override {
    dbgprintf("BadBlocksReadNotify \n");
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    bool stop = false;
    for (const Dut dut : kAllDuts) {
      for (const uint32_t blk : {kBootBlock, kDmssBlock}) {
        if (!BadBlocks(dut).Contains(blk)) continue;
        stop |= FailDut(dut, 1, "BOOT_BLOCK or DMSS is bad in socket %d \n", SocketOf(dut));
      }
    }
    return stop;
  }

 private:
  static constexpr uint32_t kBootBlock = 0;
  static constexpr uint32_t kDmssBlock = 1;
};

}  // namespace

BB_SCHEME(BBMgr_Devovov_S4, .id = 0x53, .name = "Devovov Algirhtm4",
          .construct = ConstructScheme<BBMgr_Devovov_S4>)
