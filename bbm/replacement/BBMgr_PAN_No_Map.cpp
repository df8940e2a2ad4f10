#include <algorithm>

#include "bbm/Scheme.h"
#include "bbm/replacement/RbaScheme.h"

namespace {

struct BootArea {
  uint32_t main_words;
  uint32_t pages_per_block;
  uint32_t area_blocks;
  uint32_t reserve_blocks;
};

constexpr BootArea findNumBootBlocks[] = {{512, 32, 1024, 32}, {2048, 64, 512, 32}, {4096, 64, 256, 16}};

// Programs only an area at the start of the device, whose size follows from the page geometry. The area's top
// blocks are the reserve, and replace its bad blocks from the top down. No table is written.
class BBMgrPAN_No_Map : public RbaScheme {
 public:
  BBMgrPAN_No_Map(const BB_SCHEME_PARAMS& params, uint32_t bb_mark_offset)
      : RbaScheme(params, bb_mark_offset) {
    const auto area = std::ranges::find_if(findNumBootBlocks, [this](const BootArea& row) {
      return row.main_words == m_page_size && row.pages_per_block == m_pages_per_block;
    });
    if (area == std::end(findNumBootBlocks)) {
      Raise(ERR_BLOCK_MAP, "Device with these parameters is not found in table");
    }
    m_usRBABlkAmount = area->reserve_blocks;
    m_usRBAStartNo = area->area_blocks - area->reserve_blocks;
    m_usUserBlkAmount = std::min(m_image_blocks, m_usRBAStartNo);
  }
  ~BBMgrPAN_No_Map() override { dbgprintf("BBMgrPAN_No_Map: dtor\n"); }

  void Initialize() override {
    BadBlockMgr::Initialize();
    CheckRbaEnd(m_dev_blocks);
    SelectBlocks(m_usRBAStartNo, m_dev_blocks, false);
  }

  // The lists are judged here even after the host has said stop.
  bool BadBlocksReadNotify() override {
    bool stop = BadBlockMgr::BadBlocksReadNotify();
    for (const Dut dut : kAllDuts) stop |= BMPBufferGenerate(dut);
    return stop;
  }

 private:
  bool BMPBufferGenerate(Dut dut) override {
    const BadBlockList bad = BadBlocks(dut);
    const bool stop =
        bad.Count() > m_usRBABlkAmount &&
        FailDut(dut, 1, "Too many bad blocks in SKT%d (%d bad blks)", SocketOf(dut), bad.Count());

    AssignReplacementsDown(bad, m_usRBAStartNo + m_usRBABlkAmount - 1);
    // The reserve runs out only on a socket that has just failed; the bad blocks left over have no place.
    for (BB_LIST_ENTRY& entry : bad) {
      if (!IsInRba(entry.repl_blk)) entry.repl_blk = kNoBlock;
    }
    return stop;
  }
};

}  // namespace

BB_SCHEME(BBMgr_PAN_No_Map, .id = 0x7F, .name = "PAN No Map style",
          .construct = ConstructScheme<BBMgrPAN_No_Map>)
