#include "bbm/DeviceChecks.h"
#include "bbm/Scheme.h"
#include "bbm/skip/LinuxSpareEcc.h"
#include "bbm/skip/SkipWithBlockMap.h"

namespace {

// Skips 4000 image blocks into blocks 0 to 4093, and has a copy of the map in each of blocks 4094 and 4095.
// One good copy is enough.
class BBMgr_BMTSkip : public SkipWithBlockMap {
 public:
  using SkipWithBlockMap::BlockNumTranslate;
  using SkipWithBlockMap::SkipWithBlockMap;
  ~BBMgr_BMTSkip() override { dbgprintf("BBMgr_BMTSkip: dtor\n"); }

  void Initialize() override {
    SkipWithBlockMap::Initialize();
    if (m_dev_blocks <= kSecondTable || m_page_size != 2 * kSlotsPerPage) {
      Raise(ERR_GENERAL, "The map table needs a device with 4096 blocks and 512 main words per page");
    }
    RequireRoom(m_spare_sz_bytes, kLinuxSpareEccBytes, "the ECC");
  }

  PerDut<uint32_t> BlockNumTranslate(uint32_t logical) override {
    if (logical < kMappedBlocks) return m_pMapTable.Translate(logical);
    if (!IsTable(logical)) return SameOnAllDuts(kFirstTable - 1);
    // A bad table block may be read, but neither erased nor blank-checked.
    const bool reading = CurrentOperation() == HOST_OP_READ;
    return ForEachDut(
        [&](Dut dut) { return reading || !BadBlocks(dut).Contains(logical) ? logical : kNoBlock; });
  }
  // The blocks that the map does not reach are put onto its last block.
  DutMask DutsWithoutPlace(uint32_t logical) override {
    return logical >= kMappedBlocks && !IsTable(logical) ? kAllDutsMask : 0;
  }
  uint32_t NumBlocksProgGet() override { return m_dev_blocks; }

  PageData PageDataGet(uint32_t blk, uint32_t page, ImagePageInfo& info) override {
    const ConstBytes image = ImagePage(blk, page, info);
    // Beyond the tables no socket has a place for anything.
    if (blk > kSecondTable && !IsErased(image)) Raise(ERR_BLOCK_MAP, "The image has data beyond block 4095");
    if (!IsTable(blk)) return PageData::Gang(image);

    dbgprintf("block table - blk = %d, page = %d\n", blk, page);
    PageData data = SkipWithBlockMap::PageDataGet(blk, page, info);
    // One good copy of the table is enough, so a bad one loses nothing.
    for (const Dut dut : kAllDuts) {
      if (!BadBlocks(dut).Contains(blk)) continue;
      data.mode = DATA_MODE_SET;
      data.dut[dut] = {};
    }
    return data;
  }

  bool BadBlocksReadNotify() override {
    if (SkipWithBlockMap::BadBlocksReadNotify()) return true;
    bool stop = false;
    for (const Dut dut : kAllDuts) {
      const BadBlockList bad = BadBlocks(dut);
      if (bad.Contains(0)) stop |= FailMapBlocks(dut);
      if (bad.Contains(kFirstTable) && bad.Contains(kSecondTable)) stop |= FailMapBlocks(dut);
    }
    if (stop) return true;

    for (const uint32_t blk : {0u, kFirstTable, kSecondTable}) SelectBlock(blk, true);
    SelectBlocks(kMappedBlocks, kFirstTable, false);
    for (const Dut dut : kAllDuts) MapTableGenerate(dut, kMappedBlocks, kFirstTable, /*tolerated=*/0);
    return false;
  }

 private:
  static constexpr char kSignature[] = "odd-i P10";
  static constexpr uint32_t kMappedBlocks = 4000;
  static constexpr uint32_t kFirstTable = 4094;
  static constexpr uint32_t kSecondTable = 4095;
  static constexpr uint32_t kSlotsPerPage = 256;  // of 16 bits
  static constexpr uint32_t kHeaderSlots = 6;
  static constexpr uint32_t kStatusAt = 4;

  static bool IsTable(uint32_t blk) { return blk == kFirstTable || blk == kSecondTable; }

  bool IsOwnPage(uint32_t blk, uint32_t page) override {
    return IsTable(blk) && page * kSlotsPerPage < kHeaderSlots + kMappedBlocks;
  }

  // The table runs through the first 512 bytes of pages 0 to 15. Each has its ECC, and 0 in spare byte 4.
  //
  //    0  10 bytes       "odd-i P10" and a zero
  //   10  u16 BE         the block after the last one mapped
  //   12  4000 x u16 BE  physical blocks
  void ComposePage(Bytes out, Dut dut, uint32_t page) override {
    const HostArray<uint32_t>& map = m_pMapTable[dut];
    for (uint32_t i = page == 0 ? kHeaderSlots : 0; i < kSlotsPerPage; ++i) {
      PutBe16(out, 2 * i, map[page * kSlotsPerPage + i - kHeaderSlots]);
    }
    if (page == 0) {
      PutText(out, 0, {kSignature, sizeof kSignature});
      PutBe16(out, sizeof kSignature, map[kMappedBlocks - 1] + 1);
      dbgprintf("block table/page 0 \n");
      dbgprintf("table_data = %s\n", kSignature);
    } else {
      dbgprintf("block table/LAST_PROG_BLK\n");
      dbgprintf("table_data = %x%x%x%x\n", out[0], out[1], out[2], out[3]);
    }
    PutLinuxSpareEcc(MainArea(out), SpareArea(out));
    Put8(SpareArea(out), kStatusAt, 0x00);
  }
};

}  // namespace

BB_SCHEME(BBMgr_BlkManageTable, .id = 0x2D, .name = "SKIP CUSTOMER TYPE2",
          .construct = ConstructScheme<BBMgr_BMTSkip>)
