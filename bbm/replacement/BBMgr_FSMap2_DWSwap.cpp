#include "bbm/Scheme.h"
#include "bbm/replacement/FileSystemMap2.h"

namespace {

class BBMgr_FSMap2_DWSwap : public FileSystemMap2 {
 public:
  using FileSystemMap2::FileSystemMap2;
  ~BBMgr_FSMap2_DWSwap() override { dbgprintf("BBMgr_FSMap2_DWSwap: dtor\n"); }

 private:
  void PutEntry(Bytes entry, const BB_LIST_ENTRY& blocks) const override {
    PutBe16(entry, 0, blocks.repl_blk);
    PutBe16(entry, 2, blocks.bad_blk);
  }
};

}  // namespace

BB_SCHEME(BBMgr_FSMap2_DWSwap, .id = 0x1D, .name = "FSMAP2 with 4byte map swap",
          .construct = ConstructScheme<BBMgr_FSMap2_DWSwap>)
