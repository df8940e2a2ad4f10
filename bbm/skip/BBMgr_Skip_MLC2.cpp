#include "bbm/Scheme.h"
#include "bbm/skip/SkipWithholdingPages.h"

namespace {

// Leaves eight pages of the first block erased.
class BBMgr_Skip_MLC2 : public SkipWithholdingPages {
 public:
  using SkipWithholdingPages::SkipWithholdingPages;
  ~BBMgr_Skip_MLC2() override { dbgprintf("BBMgr_Skip_MLC2: dtor\n"); }

 private:
  bool Withholds(ConstBytes, uint32_t blk, uint32_t page) const override {
    return blk == 0 && ((page >= 4 && page <= 9) || page == 126 || page == 127);
  }
};

}  // namespace

BB_SCHEME(BBMgr_Skip_MLC2, .id = 0x8A, .name = "Skip bad blocks MLC2",
          .construct = ConstructScheme<BBMgr_Skip_MLC2>)
