#include "bbm/Scheme.h"
#include "bbm/skip/DorizodozeMarks.h"

namespace {

class BBMgr_Dorizodoze : public DorizodozeMarks {
 public:
  using DorizodozeMarks::DorizodozeMarks;
  ~BBMgr_Dorizodoze() override { dbgprintf("BBMgr_Dorizodoze: dtor\n"); }
};

}  // namespace

BB_SCHEME(BBMgr_Dorizodoze, .id = 0x50, .name = "Dorizodoze Skip",
          .construct = ConstructScheme<BBMgr_Dorizodoze>)
