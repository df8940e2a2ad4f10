#include "bbm/Scheme.h"
#include "bbm/replacement/FileSystemMap2.h"

namespace {

// Has no dump area, and little-endian entries on every bus. The RBA counts among its logical blocks, so a
// read covers it; only the selection keeps the image out.
class BBMgr_FSMap2 : public FileSystemMap2 {
 public:
  using FileSystemMap2::FileSystemMap2;
  ~BBMgr_FSMap2() override { dbgprintf("BBMgr_FSMap2: dtor\n"); }

  uint32_t NumBlocksProgGet() override { return m_image_blocks; }
  uint32_t NumBlocksReadGet() override { return m_image_blocks; }

 private:
  uint32_t ReadSecondBlock() const override { return 1; }
  void AdjustSelection() override { SelectBlocks(m_usRBAStartNo, m_dev_blocks, false); }

  void PutEntry(Bytes entry, const BB_LIST_ENTRY& blocks) const override {
    PutLe16(entry, 0, blocks.bad_blk);
    PutLe16(entry, 2, blocks.repl_blk);
  }

  void PostUserArea(uint32_t blocks, uint32_t bytes) const override {
    Log("UBA_num_blocks = %d, Max user data size = %d bytes", blocks, bytes);
  }
};

}  // namespace

BB_SCHEME(BBMgr_FSMap2, .id = 0x31, .name = "File System Map ver2",
          .construct = ConstructScheme<BBMgr_FSMap2>)
