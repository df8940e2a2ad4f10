#include "bbm/Scheme.h"
#include "bbm/skip/SkipWithholdingPages.h"

namespace {

// Leaves six pages of the first block erased.
class BBMgr_Skip_MLC : public SkipWithholdingPages {
 public:
  using SkipWithholdingPages::SkipWithholdingPages;
  ~BBMgr_Skip_MLC() override { dbgprintf("BBMgr_Skip_MLC: dtor\n"); }

 private:
  bool Withholds(ConstBytes, uint32_t blk, uint32_t page) const override {
    return blk == 0 && ((page >= 2 && page <= 5) || page == 126 || page == 127);
  }
};

}  // namespace

BB_SCHEME(BBMgr_Skip_MLC, .id = 0x62, .name = "Skip Bad Blocks for MLC",
          .construct = ConstructScheme<BBMgr_Skip_MLC>)
