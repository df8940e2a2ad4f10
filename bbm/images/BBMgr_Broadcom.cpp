#include <algorithm>

#include "bbm/Scheme.h"
#include "bbm/images/FlashFxScheme.h"

namespace {

// FlashFX 1.11 above a boot area of 128 blocks, in which bad blocks are skipped. Each of those pushes one
// more block out of the boot area, so the image has to end it with blocks that are erased or not selected.
class BBBroadcom : public FlashFxScheme {
 public:
  using FlashFxScheme::FlashFxScheme;
  ~BBBroadcom() override { dbgprintf("BBBroadcom: dtor\n"); }

  void Initialize() override {
    FlashFxScheme::Initialize();
    UserDataSizeCheck(ImageOffset(m_usUserBlkAmount));
  }

  bool BadBlocksReadNotify() override {
    if (FlashFxScheme::BadBlocksReadNotify()) return true;
    bool stop = false;
    for (const Dut dut : kAllDuts) stop |= IsActive(dut) && CheckBootArea(dut);
    return stop;
  }

  PageData PageDataGet(uint32_t blk, uint32_t page, ImagePageInfo& info) override {
    if (blk >= kBootBlocks) return FlashFxScheme::PageDataGet(blk, page, info);
    PageData data = BadBlockMgr::PageDataGet(blk, page, info);
    for (const Dut dut : kAllDuts) {
      if (!IsDisplaced(dut, blk) || !IsErased(data.dut[dut])) continue;
      data.mode = DATA_MODE_SET;
      data.dut[dut] = {};
    }
    return data;
  }

 private:
  static constexpr uint32_t kBootBlocks = 128;

  uint32_t ReserveBlocks() const override {
    return SteppedReserve(std::max(m_dev_blocks, kBootBlocks) - kBootBlocks);
  }
  uint32_t FirstReplaced() const override { return kBootBlocks; }

  FlashFxFormat MapFormat() const override {
    FlashFxFormat format = Format1_11InWords();
    format.data_blocks = m_dev_blocks - SteppedReserve(m_dev_blocks);  // whatever the reserve really is
    return format;
  }

  uint32_t PlaceOf(Dut dut, uint32_t logical) override {
    return logical < kBootBlocks ? BadBlocks(dut).Skip(logical) : FlashFxScheme::PlaceOf(dut, logical);
  }

  // Whether a boot block is pushed onto the place of a block that is programmed too.
  bool IsDisplaced(Dut dut, uint32_t blk) {
    const uint32_t place = PlaceOf(dut, blk);
    return place >= kBootBlocks && place < m_usUserBlkAmount && IsSelected(place);
  }

  bool CheckBootArea(Dut dut) {
    for (uint32_t blk = 0; blk < kBootBlocks; ++blk) {
      if (IsDisplaced(dut, blk) && IsSelected(blk) && ImageBlockHasData(blk)) {
        return FailDut(dut, 1, "Block %d is pushed out of the boot area on Skt%d", blk, SocketOf(dut));
      }
    }
    return false;
  }
};

}  // namespace

BB_SCHEME(BBMgr_Broadcom, .id = 0x0E, .name = "Broadcom Type", .construct = ConstructScheme<BBBroadcom>)
