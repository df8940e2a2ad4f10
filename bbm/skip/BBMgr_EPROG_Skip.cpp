#include "bbm/DeviceChecks.h"
#include "bbm/Scheme.h"
#include "bbm/skip/SkipWithOwnPages.h"

namespace {

// Skips bad blocks, and lists the good ones among blocks 1 to 255 for the boot loader in page 0 of
// block 0:
//
//   0  u8  good block, once per entry
//
// A run of bad blocks that reaches block 255 ends the list with the low byte of the block after it.
class BBMgr_EPROG_Skip : public SkipWithOwnPages {
 public:
  using SkipWithOwnPages::SkipWithOwnPages;
  ~BBMgr_EPROG_Skip() override { dbgprintf("BBMgr_EPROG_Skip: dtor\n"); }

  void Initialize() override {
    SkipWithOwnPages::Initialize();
    RequireRoom(m_page_sz_bytes, kLastListed, "the good block list");
  }

 private:
  static constexpr uint32_t kLastListed = 255;

  bool IsOwnPage(uint32_t blk, uint32_t page) override { return blk == 0 && page == 0; }

  void ComposePage(Bytes out, Dut dut, uint32_t) override {
    for (uint32_t position = 0, blk = 0; blk < kLastListed; ++position) {
      blk = BadBlocks(dut).GoodUp(blk + 1);
      Put8(out, position, blk);
    }
  }
};

}  // namespace

BB_SCHEME(BBMgr_EPROG_Skip, .id = 0x2F, .name = "EPROG Skip", .construct = ConstructScheme<BBMgr_EPROG_Skip>)
