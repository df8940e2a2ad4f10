#include "bbm/DeviceChecks.h"
#include "bbm/Scheme.h"
#include "bbm/skip/LinuxSpareEcc.h"
#include "bbm/skip/SkipWithOwnPages.h"

namespace {

// Skips bad blocks, and puts an initial bad-block table in the place of logical block 56. It and logical
// block 57 take the first two good blocks from 56 on, where the target looks for them; the rest of the image
// flows around the two.
class BBMgr_Skip_LinuxFS : public SkipWithOwnPages {
 public:
  using SkipWithOwnPages::BlockNumTranslate;
  using SkipWithOwnPages::SkipWithOwnPages;
  ~BBMgr_Skip_LinuxFS() override { dbgprintf("BBMgr_Skip_LinuxFS: dtor\n"); }

  void Initialize() override {
    SkipWithOwnPages::Initialize();
    RequireRoom(m_mainarea_sz_bytes, kEccSectorBytes, "a sector of 512 bytes");
    RequireRoom(m_spare_sz_bytes, kLinuxSpareEccBytes, "the ECC");
    RequireRoom(m_pages_per_block * SlotsPerPage(), kHeaderSlots + m_dev_blocks, "the bad block table");
    if (m_dev_blocks <= kSecondBlock) Raise(ERR_GENERAL, "The bad block table needs more than 57 blocks");
  }

  PerDut<uint32_t> BlockNumTranslate(uint32_t logical) override {
    if (logical == kTableBlock) return m_TableBlk;
    if (logical == kSecondBlock) return m_SecondBlk;
    return BlockNumTranslate_Skip(logical < kTableBlock ? logical : logical - 2, 0);
  }
  uint32_t NumBlocksProgGet() override { return m_dev_blocks - m_max_bad_blocks; }

  bool BadBlocksReadNotify() override {
    if (SkipWithOwnPages::BadBlocksReadNotify()) return true;
    m_TableBlk = Reserve(kTableBlock);
    m_SecondBlk = Reserve(kSecondBlock);
    bool stop = false;
    for (const Dut dut : kAllDuts) {
      if (m_SecondBlk[dut] < kAreaEnd) continue;
      stop |= FailDut(dut, 1, "Area for Map Table is bad, too many bad blocks on DUT%d \n", dut + 1);
    }
    return stop;
  }

 private:
  static constexpr uint32_t kTableBlock = 56;
  static constexpr uint32_t kSecondBlock = 57;
  static constexpr uint32_t kAreaEnd = 60;
  static constexpr uint32_t kSlotBytes = 4;
  static constexpr uint32_t kHeaderSlots = 3;
  enum FLAG_E : uint32_t { kIsBad = 0, kIsTable = 2, kIsSecond = 3 };

  // Takes each DUT's first good block from `first` on away from the image, if it lies inside the area.
  PerDut<uint32_t> Reserve(uint32_t first) {
    const PerDut<uint32_t> blocks = BlockNumTranslate_Skip(first, first);
    for (const Dut dut : kAllDuts) {
      if (blocks[dut] < kAreaEnd) AddToBadBlocks(dut, blocks[dut]);
    }
    return blocks;
  }

  uint32_t SlotsPerPage() const { return m_mainarea_sz_bytes / kSlotBytes; }
  bool IsOwnPage(uint32_t blk, uint32_t) override { return blk == kTableBlock; }

  // The table runs through the main areas of the whole block, and is 0 wherever nothing else is said:
  //
  //    0  "IBT0"
  //    8  u8       1
  //   12  4 bytes  per physical block; 0xFF in byte 0: bad, in 2: this table, in 3: logical block 57
  void ComposePage(Bytes out, Dut dut, uint32_t page) override {
    const Bytes main = MainArea(out);
    Fill(main, 0x00);
    if (page == 0) {
      PutText(main, 0, "IBT0");
      Put8(main, 8, 1);
    }
    for (const BB_LIST_ENTRY& entry : BadBlocks(dut)) {
      const uint32_t blk = entry.bad_blk;
      const uint32_t slot = kHeaderSlots + blk;
      const FLAG_E flag = blk == m_TableBlk[dut] ? kIsTable : blk == m_SecondBlk[dut] ? kIsSecond : kIsBad;
      if (slot / SlotsPerPage() == page) Put8(main, slot % SlotsPerPage() * kSlotBytes + flag, 0xFF);
    }
    PutLinuxSpareEcc(main, SpareArea(out));
  }

  PerDut<uint32_t> m_TableBlk = SameOnAllDuts(kNoBlock);
  PerDut<uint32_t> m_SecondBlk = SameOnAllDuts(kNoBlock);
};

}  // namespace

BB_SCHEME(BBMgr_Skip_LinuxFS, .id = 0x0D, .name = "Skip LinuxFS",
          .construct = ConstructScheme<BBMgr_Skip_LinuxFS>)
