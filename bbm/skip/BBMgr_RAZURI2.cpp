#include <algorithm>

#include "bbm/DroppedBlocks.h"
#include "bbm/Scheme.h"
#include "bbm/skip/SkipWithBlockMap.h"

namespace {

// Has the map in the first pages of block 0. The image keeps to as many physical blocks as it has itself, so
// each bad block among them pushes one image block off the end, on all sockets.
class BBMgr_RAZURI2 : public SkipWithBlockMap {
 public:
  using SkipWithBlockMap::BlockNumTranslate;
  using SkipWithBlockMap::SkipWithBlockMap;
  ~BBMgr_RAZURI2() override { dbgprintf("BBMgr_RAZURI2: dtor\n"); }

  void Initialize() override {
    SkipWithBlockMap::Initialize();
    m_dropped.Take(m_dev_blocks);
  }

  PerDut<uint32_t> BlockNumTranslate(uint32_t logical) override { return m_pMapTable.Translate(logical); }
  uint32_t NumBlocksProgGet() override { return std::min(m_image_blocks, m_dev_blocks); }

  bool BadBlocksReadNotify() override {
    m_dropped.PutBack();
    if (SkipWithBlockMap::BadBlocksReadNotify()) return true;
    bool stop = false;
    for (const Dut dut : kAllDuts) {
      if (BadBlocks(dut).Contains(0)) stop |= FailMapBlocks(dut);
    }
    if (stop) return true;

    SelectBlock(0, true);
    for (const Dut dut : kAllDuts) {
      const uint32_t dropped = MapTableGenerate(dut, NumBlocksProgGet(), NumBlocksProgGet(), kMostDropped);
      if (dropped <= kMostDropped && IsActive(dut)) DeselectTail(dropped);
    }
    return false;
  }

 private:
  static constexpr uint32_t kMostDropped = 20;
  static constexpr uint32_t kTracedBytes = 5;

  void DeselectTail(uint32_t blocks) {
    for (uint32_t n = 1; n <= blocks; ++n) m_dropped.Drop(NumBlocksProgGet() - n);
  }

  // On a 16-bit bus this fills only half of the main area.
  uint32_t EntriesPerPage() const { return m_page_size / 2; }

  bool IsOwnPage(uint32_t blk, uint32_t page) override {
    return blk == 0 && page * EntriesPerPage() < NumBlocksProgGet();
  }

  //   0  u16 LE  physical block, or 0xFFFF for a dropped one, once per logical block of this page
  void ComposePage(Bytes out, Dut dut, uint32_t page) override {
    const uint32_t first = page * EntriesPerPage();
    const uint32_t count = std::min(EntriesPerPage(), NumBlocksProgGet() - first);
    for (uint32_t i = 0; i < count; ++i) PutLe16(out, 2 * i, m_pMapTable[dut][first + i]);
    if (out.size() < kTracedBytes) return;
    dbgprintf("position: %d, m_Page_buff[%d] = %x%x%x%x%x\n", first, dut, out[0], out[1], out[2], out[3],
              out[4]);
  }

  DroppedBlocks m_dropped;
};

}  // namespace

BB_SCHEME(BBMgr_RAZURI2, .id = 0x29, .name = "SKIP CUSTOMER TYPE2",
          .construct = ConstructScheme<BBMgr_RAZURI2>)
