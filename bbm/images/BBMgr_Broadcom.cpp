#include <algorithm>

#include "bbm/Scheme.h"
#include "bbm/images/FlashFxScheme.h"

namespace {

// FlashFX 1.11 above a boot area of 128 blocks, in which bad blocks are skipped. Each of those pushes one
// more block out of the boot area, where it has no place while the block there is programmed too.
class BBBroadcom : public FlashFxScheme {
 public:
  using FlashFxScheme::FlashFxScheme;
  ~BBBroadcom() override { dbgprintf("BBBroadcom: dtor\n"); }

  void Initialize() override {
    FlashFxScheme::Initialize();
    UserDataSizeCheck(ImageOffset(m_usUserBlkAmount));
  }

  // The DUTs on which a boot block is pushed onto the place of a block that is programmed too.
  DutMask DutsWithoutPlace(uint32_t logical) override {
    if (logical >= kBootBlocks) return 0;
    return DutsWhere([&](Dut dut) { return IsDisplaced(dut, logical); });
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

  bool IsDisplaced(Dut dut, uint32_t blk) {
    const uint32_t place = PlaceOf(dut, blk);
    return place >= kBootBlocks && place < m_usUserBlkAmount && IsSelected(place);
  }
};

}  // namespace

BB_SCHEME(BBMgr_Broadcom, .id = 0x0E, .name = "Broadcom Type", .construct = ConstructScheme<BBBroadcom>)
