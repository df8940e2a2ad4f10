#include "bbm/BlankPageRule.h"
#include "bbm/Scheme.h"
#include "bbm/skip/SkipWithholdingPages.h"

namespace {

// Does not program the image's blank pages.
class BBMgr_Skip_MLC3 : public SkipWithholdingPages {
 public:
  using SkipWithholdingPages::SkipWithholdingPages;
  ~BBMgr_Skip_MLC3() override { dbgprintf("BBMgr_Skip_MLC3: dtor\n"); }

 private:
  bool Withholds(ConstBytes data, uint32_t blk, uint32_t page) const override {
    return WithholdBlankPage(data, blk, page);
  }
};

}  // namespace

BB_SCHEME(BBMgr_Skip_MLC3, .id = 0x8B, .name = "Skip bad blocks MLC3",
          .construct = ConstructScheme<BBMgr_Skip_MLC3>)
