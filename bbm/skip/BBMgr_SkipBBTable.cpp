#include "bbm/DeviceChecks.h"
#include "bbm/Scheme.h"
#include "bbm/SpecialMarks.h"
#include "bbm/ecc/Hamming.h"
#include "bbm/skip/SkipWithOwnPages.h"

namespace {

// Skips the boot code into blocks 0 to 499, and tells the loader where it went in the first good block from
// 500 on. Nothing else of the image is programmed. The marks are in spare words 6 and 7.
class BBMgr_SkipBBTable : public SkipWithOwnPages {
 public:
  using SkipWithOwnPages::BlockNumTranslate;
  using SkipWithOwnPages::SkipWithOwnPages;
  ~BBMgr_SkipBBTable() override { dbgprintf("BBMgr_SkipBBTable: dtor\n"); }

  void Initialize() override {
    m_BootCodeSize = SFValueGetPrivate(m_szSFBootCodeSizeBlk);
    dbgprintf("Bootcode_size = %d\n", m_BootCodeSize);
    if (m_BootCodeSize >= kTableBlock) Raise(ERR_GENERAL, "boot code size should smaller than 500");
    SkipWithOwnPages::Initialize();
    RequireKnownBusWidth(m_dev_word_size);
    m_pSpecialBBmark = MarksAt({6, 7}, BBMARK_LOW_AND);
    RequireImageFitsDevice(m_image_blocks, m_dev_blocks);

    if (m_mainarea_sz_bytes < kEccSectorBytes || m_mainarea_sz_bytes > kTableBytes) {
      Raise(ERR_GENERAL, "The boot table needs a main area of 512 to 1000 bytes");
    }
    RequireRoom(m_spare_sz_bytes, 2 * sizeof(Ecc3), "the ECC");
    // No socket could hold the table.
    if (m_dev_blocks <= kTableBlock) Raise(ERR_BLOCK_MAP, "The device has no block 500 for the boot table");
  }

  PerDut<uint32_t> BlockNumTranslate(uint32_t logical) override {
    if (logical < m_BootCodeSize) return BlockNumTranslate_Skip(logical, 0);
    if (logical < kTableBlock) return SameOnAllDuts(kNoBlock);
    if (logical == kTableBlock) return BlockNumTranslate_Skip(kTableBlock, kTableBlock);
    return ForEachDut([&](Dut) {
      Log("Not used block %d called \n", logical);
      return m_dev_blocks - 1;
    });
  }
  uint32_t NumBlocksProgGet() override { return kTableBlock + 1; }
  uint32_t NumBlocksReadGet() override { return m_BootCodeSize; }

  bool BadBlocksReadNotify() override {
    const bool stop = SkipWithOwnPages::BadBlocksReadNotify();
    SelectBlock(kTableBlock, true);
    SelectBlocks(m_BootCodeSize, kTableBlock, false);
    Host().BlockSelCommit();
    return stop || CheckReserve();
  }

  MarkCodes GetSpecialBBmark() override { return m_pSpecialBBmark.Codes(); }

 private:
  static constexpr char m_szSFBootCodeSizeBlk[] = "BootCode SizeBlock";
  static constexpr uint32_t kTableBlock = 500;
  static constexpr uint32_t kTableBytes = 2 * kTableBlock;
  static constexpr uint32_t kTablePages = 2;

  // The blocks between the boot code and the table must outnumber the bad blocks of the whole device. A
  // socket that has too many is reported once per boot block.
  bool CheckReserve() {
    bool stop = false;
    for (const Dut dut : kAllDuts) {
      const uint32_t bad = BadBlocks(dut).Count();
      if (bad < kTableBlock - m_BootCodeSize) continue;
      for (uint32_t blk = 0; blk < m_BootCodeSize; ++blk) {
        stop |=
            FailDut(dut, 0, "Reserved block array too small, too many bad blocks, need:%d blocks on DUT%d \n",
                    bad, dut + 1);
      }
    }
    return stop;
  }

  bool IsOwnPage(uint32_t blk, uint32_t page) override { return blk == kTableBlock && page < kTablePages; }

  // The table runs through the main areas of both pages:
  //
  //   main   0  u16 LE   physical block, once per boot block
  //   spare  0  3 bytes  code of main bytes 0-255
  //          3  3 bytes  code of main bytes 256-511
  void ComposePage(Bytes out, Dut dut, uint32_t page) override {
    const Bytes main = MainArea(out);
    const uint32_t per_page = m_mainarea_sz_bytes / 2;
    for (uint32_t i = 0, blk = page * per_page; i < per_page && blk < m_BootCodeSize; ++i, ++blk) {
      PutLe16(main, 2 * i, BadBlocks(dut).Skip(blk));
    }
    for (const uint32_t half : {0, 1}) {
      const Ecc3 code = Ecc256(main.subspan(half * kEccHalfSectorBytes), Ecc256Order::kSmartMediaPlain);
      PutBytes(SpareArea(out), half * code.size(), code);
    }
  }

  MarkTable m_pSpecialBBmark;
  uint32_t m_BootCodeSize = 0;
};

}  // namespace

BB_SCHEME(BBMgr_SkipBBTable, .id = 0x0A, .name = "Doderu Boot Program",
          .construct = ConstructScheme<BBMgr_SkipBBTable>)
