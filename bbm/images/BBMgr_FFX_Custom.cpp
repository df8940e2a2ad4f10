#include "bbm/Scheme.h"
#include "bbm/images/FlashFxScheme.h"

namespace {

// FlashFX 1.11 with block 0 left out: the image lies one block higher, and so reaches into the reserve.
class BBMgr_FFX_Custom : public FlashFxScheme {
 public:
  using FlashFxScheme::FlashFxScheme;
  ~BBMgr_FFX_Custom() override { dbgprintf("BBMgr_FFX_Custom: dtor\n"); }

 private:
  static constexpr uint32_t kShift = 1;

  FlashFxFormat MapFormat() const override { return Format1_11InWords(); }
  uint32_t FirstFree() const override { return m_usRBAStartNo + kShift; }
  uint32_t PlaceOf(Dut dut, uint32_t logical) override {
    return FlashFxScheme::PlaceOf(dut, logical + kShift);
  }
};

}  // namespace

BB_SCHEME(BBMgr_FFX_Custom, .id = 0x64, .name = "1Blk Skip and FFX",
          .construct = ConstructScheme<BBMgr_FFX_Custom>)
