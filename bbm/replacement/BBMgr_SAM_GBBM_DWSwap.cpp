#include "bbm/Scheme.h"
#include "bbm/replacement/BBMgr_SAM_GBBM.h"

namespace {

constexpr uint32_t kMarkOffset = 6;

// BBMgr_Sam_GBBM with every 32-bit word of the map page reversed. The code is that of the table before the
// reversal, and its words are counted from the page's end.
class BBMgr_Sam_GBBM_DWSwap : public BBMgr_Sam_GBBM {
 public:
  using BBMgr_Sam_GBBM::BBMgr_Sam_GBBM;
  ~BBMgr_Sam_GBBM_DWSwap() override { dbgprintf("BBMgr_Sam_GBBM: dtor\n"); }

 private:
  void ComposeMap(Bytes page, BadBlockList bad) const override {
    constexpr uint32_t kCodeWordsBytes = 12;
    BBMgr_Sam_GBBM::ComposeMap(page, bad);
    SwapBytes32(MainArea(page));
    SwapBytes32(page.last(kCodeWordsBytes));
  }
};

}  // namespace

BB_SCHEME(BBMgr_SAM_GBBM_DWSwap, .id = 0x14, .name = "Sam GBBM with DWORD swap",
          .construct = ConstructScheme<BBMgr_Sam_GBBM_DWSwap, kMarkOffset>)
