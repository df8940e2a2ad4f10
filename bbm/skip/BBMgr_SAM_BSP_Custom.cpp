#include "bbm/Scheme.h"
#include "bbm/skip/DorizodozeMarks.h"

namespace {

class BBMgr_SAM_BSPC : public DorizodozeMarks {
 public:
  using DorizodozeMarks::DorizodozeMarks;
  ~BBMgr_SAM_BSPC() override { dbgprintf("BBMgr_SAM_BSPC: dtor\n"); }
};

}  // namespace

BB_SCHEME(BBMgr_SAM_BSP_Custom, .id = 0x6D, .name = "Dorizodoze Skip",
          .construct = ConstructScheme<BBMgr_SAM_BSPC>)
