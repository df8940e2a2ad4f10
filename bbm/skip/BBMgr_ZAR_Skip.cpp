#include <algorithm>

#include "bbm/DutPages.h"
#include "bbm/Scheme.h"
#include "bbm/skip/BBMgr_Skip.h"

namespace {

// Skips bad blocks, and repeats the start of the block map in every page of block 0 from page 16 on.
class BBMgr_ZAR_Skip : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BBMgr_Skip;
  ~BBMgr_ZAR_Skip() override { dbgprintf("BBMgr_ZAR_Skip: dtor\n"); }

  void Initialize() override {
    m_pMapTable.Take(2 * PositionsPerPage());
    BBMgr_Skip::Initialize();
  }

  PageData PageDataGet(uint32_t blk, uint32_t page, ImagePageInfo& info) override {
    return blk == 0 && page >= kFirstMapPage ? m_pMapTable.Serve() : BBMgr_Skip::PageDataGet(blk, page, info);
  }

  bool BadBlocksReadNotify() override {
    const bool stop = BBMgr_Skip::BadBlocksReadNotify();
    MapBlocks();
    return stop;
  }

 private:
  static constexpr uint32_t kFirstMapPage = 16;
  static constexpr uint32_t kPadEvery = 256;
  static constexpr uint32_t kPadPositions = 8;

  uint32_t PositionsPerPage() const { return DivideRoundingUp(m_page_sz_bytes, 2); }

  // As many positions as there are logical blocks, as far as the page with its spare area reaches:
  //
  //   0  u16 LE  physical block of the next logical block
  //
  // Positions 256-263, 512-519 and so on are passed over, which keeps a small page's spare area erased.
  void MapBlocks() {
    const uint32_t positions = std::min(NumBlocksProgGet(), PositionsPerPage());
    for (const Dut dut : kAllDuts) {
      const Bytes map = m_pMapTable.BlankPage(dut);
      for (uint32_t position = 0, logical = 0; position < positions; ++position) {
        const bool is_pad = position >= kPadEvery && position % kPadEvery < kPadPositions;
        if (!is_pad) PutLe16(map, 2 * position, BadBlocks(dut).Skip(logical++));
      }
    }
  }

  DutPages m_pMapTable;
};

}  // namespace

BB_SCHEME(BBMgr_ZAR_Skip, .id = 0x16, .name = "ZAR Skip", .construct = ConstructScheme<BBMgr_ZAR_Skip>)
