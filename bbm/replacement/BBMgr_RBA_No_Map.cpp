#include <algorithm>

#include "bbm/Scheme.h"
#include "bbm/replacement/RbaScheme.h"

namespace {

// Programs the image where it lies and writes no table. A bad block that has data to take goes to the
// highest good block still free. The other bad blocks are placed upwards from the end of the user blocks.
class BBMgrRBA_No_Map : public RbaScheme {
 public:
  using RbaScheme::RbaScheme;
  ~BBMgrRBA_No_Map() override { dbgprintf("BBMgrRBA_No_Map: dtor\n"); }

  void Initialize() override {
    BadBlockMgr::Initialize();
    m_usUserBlkAmount = std::min(m_image_blocks, m_dev_blocks - m_max_bad_blocks);
    m_usRBAStartNo = m_usUserBlkAmount;
    m_usRBABlkAmount = m_dev_blocks - m_usRBAStartNo;
    m_image_page.Take(m_page_sz_bytes);
  }

 private:
  bool BMPBufferGenerate(Dut dut) override {
    const BadBlockList bad = BadBlocks(dut);
    PlaceDataFromTop(bad);
    PlaceRestFromBottom(bad);
    // The two counts know nothing of each other, and the target follows the same rule.
    const bool sound = std::ranges::all_of(bad, [&](const BB_LIST_ENTRY& entry) {
      return IsInRba(entry.repl_blk) &&
             std::ranges::count(bad, entry.repl_blk, &BB_LIST_ENTRY::repl_blk) == 1;
    });
    return !sound && IsActive(dut) && FailReserveTooSmall(dut, bad.Count());
  }

  bool HasDataToProgram(uint32_t block) {
    // The buffer is taken up front, so that a socket's bad blocks never decide whether host memory is asked
    // for.
    return block < m_usUserBlkAmount && IsSelected(block) && ImageBlockHasData(block, m_image_page);
  }

  // Leaves kNoBlock in the other entries.
  void PlaceDataFromTop(BadBlockList bad) {
    uint32_t taken = 0;
    for (BB_LIST_ENTRY& entry : bad) {
      entry.repl_blk = HasDataToProgram(entry.bad_blk) ? bad.GoodDown(m_dev_blocks - 1, taken++) : kNoBlock;
    }
  }

  // Every entry moves the count on, also one that was placed from the top.
  void PlaceRestFromBottom(BadBlockList bad) const {
    uint32_t next = m_usRBAStartNo;
    for (BB_LIST_ENTRY& entry : bad) {
      if (entry.repl_blk == kNoBlock) entry.repl_blk = next = bad.GoodUp(next);
      ++next;
    }
  }

  HostArray<uint8_t> m_image_page;
};

}  // namespace

BB_SCHEME(BBMgr_RBA_No_Map, .id = 0x19, .name = "RBA No Map style",
          .construct = ConstructScheme<BBMgrRBA_No_Map>)
