#include "bbm/Scheme.h"
#include "bbm/replacement/FileSystemMap2.h"

namespace {

class BBMgr_FSMap2_DW : public FileSystemMap2 {
 public:
  using FileSystemMap2::FileSystemMap2;
  ~BBMgr_FSMap2_DW() override { dbgprintf("BBMgr_FSMap2_DW: dtor\n"); }
};

}  // namespace

BB_SCHEME(BBMgr_FSMap2_DW, .id = 0x34, .name = "FSMAP2 with 4byte map",
          .construct = ConstructScheme<BBMgr_FSMap2_DW>)
