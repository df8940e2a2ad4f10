#include "bbm/Scheme.h"
#include "bbm/replacement/FileSystemMap2.h"

namespace {

class BBMgr_FSMap2_DW_Offset : public FileSystemMap2 {
 public:
  using FileSystemMap2::FileSystemMap2;
  ~BBMgr_FSMap2_DW_Offset() override { dbgprintf("BBMgr_FSMap2_DW_Offset: dtor\n"); }

 private:
  // Not the 52 of the scheme's name: this is where targets read it.
  uint32_t MapOffset() const override { return 56; }
};

}  // namespace

BB_SCHEME(BBMgr_FSMap2_DW_Offset, .id = 0x3B, .name = "FSMAP2 with table offset 52",
          .construct = ConstructScheme<BBMgr_FSMap2_DW_Offset>)
