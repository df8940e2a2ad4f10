#include "bbm/DeviceChecks.h"
#include "bbm/DutPages.h"
#include "bbm/Scheme.h"
#include "bbm/replacement/RbaScheme.h"

namespace {

// The fixed layout of a device of 2048 blocks:
//
//   0          boot strap; must be good
//   4-18       boot loader; must be good
//   32-1567    bad blocks are replaced, from the top of the RBA down
//   1568-2016  bad blocks are skipped
//   2017-2046  the RBA; must be good
//   2047       the block table; must be good
constexpr uint32_t kDeviceBlocks = 2048;
constexpr uint32_t kBootBlock = 0;
constexpr uint32_t kBootLoaderStart = 4;
constexpr uint32_t kBootLoaderEnd = 19;
constexpr uint32_t kReplaceableStart = 32;
constexpr uint32_t kSkipStart = 1568;
constexpr uint32_t kRbaStart = 2017;
constexpr uint32_t kMapBlock = 2047;

enum class Area { kFixed, kSkip, kReplaceable, kNotProgrammed };

constexpr Area CheckArea(uint32_t blk) {
  if (blk == kBootBlock || blk == kMapBlock) return Area::kFixed;
  if (blk >= kBootLoaderStart && blk < kBootLoaderEnd) return Area::kFixed;
  if (blk >= kReplaceableStart && blk < kSkipStart) return Area::kReplaceable;
  if (blk >= kSkipStart && blk < kRbaStart) return Area::kSkip;
  return Area::kNotProgrammed;
}

// Page p = 0 to 7 of the table block starts with the physical blocks of logical blocks 256p to 256p + 255,
// each a u16 LE, and 0xFFFF for one that has none.
constexpr uint32_t kEntriesPerPage = 256;
constexpr uint32_t kTablePages = kDeviceBlocks / kEntriesPerPage;

// Page 24 of the boot block is erased, but for a marker from spare byte 8 on.
constexpr uint32_t kMarkerPage = 24;
constexpr uint32_t kMarkerAt = 8;
constexpr uint8_t kMarker[] = {0x00, 0x07, 0x0F, 0x0F};

class BBMgr_RBA_KRI : public RbaScheme {
 public:
  using RbaScheme::RbaScheme;
  ~BBMgr_RBA_KRI() override { dbgprintf("BBMgr_RBA_KRI: dtor\n"); }

  void Initialize() override {
    constexpr char kNoMemory[] = "Allocation of FS map Failed.";
    if (m_dev_blocks != kDeviceBlocks) Raise(ERR_GENERAL, "Device Size does not 32MB");
    m_usRBAStartNo = m_usUserBlkAmount = kRbaStart;
    m_usRBABlkAmount = kMapBlock - kRbaStart;
    BadBlockMgr::Initialize();

    m_table_pages.Take(m_page_sz_bytes, kTablePages, kNoMemory);
    m_marker_page.Take(m_page_sz_bytes, kErased, kNoMemory);
    RequireImageFitsDevice(m_image_blocks, m_dev_blocks);
    if (m_image_blocks < kDeviceBlocks) Raise(ERR_GENERAL, "Image blks do not reach the block table");
    RequirePageSize();
    PutBytes(SpareArea(m_marker_page), kMarkerAt, kMarker);
    Log("UBA_num_blocks = %d, Max user data size = %d bytes", m_usUserBlkAmount,
        m_usUserBlkAmount * BlockBytes());
  }

  bool BadBlocksReadNotify() override {
    bool stop = BadBlockMgr::BadBlocksReadNotify();
    if (!stop) {
      for (const Dut dut : kAllDuts) stop |= CheckRequiredGood(dut);
    }
    SelectLayout();
    if (stop) return true;
    for (const Dut dut : kAllDuts) stop |= BMPBufferGenerate(dut);
    return stop;
  }

  uint32_t NumBlocksProgGet() override { return kDeviceBlocks; }

  PerDut<uint32_t> BlockNumTranslate(uint32_t logical) override {
    if (logical >= kRbaStart && logical != kMapBlock) {
      Log("A bad block (unused) padding sector is being translated. %d \n", logical);
      Raise(ERR_BLOCK_MAP, "bad block error");
    }
    return ForEachDut([&](Dut dut) { return Place(dut, logical); });
  }

  PageData PageDataGet(uint32_t blk, uint32_t page, ImagePageInfo& info) override {
    if (blk == kBootBlock && page == kMarkerPage) {
      return PageData::Set(SameOnAllDuts<ConstBytes>(m_marker_page));
    }
    if (blk == kMapBlock && page < kTablePages) return m_table_pages.Serve(page);
    return BadBlockMgr::PageDataGet(blk, page, info);
  }

 private:
  bool CheckRequiredGood(Dut dut) {
    const BadBlockList bad = BadBlocks(dut);
    if (bad.Count() > m_usRBABlkAmount) {
      return FailDut(dut, 1, "too many bad block, %d bad block in socket %d \n", bad.Count(), SocketOf(dut));
    }
    bool stop = false;
    for (const BB_LIST_ENTRY& entry : bad) {
      if (IsInRba(entry.bad_blk)) {
        stop |= FailDut(dut, 1, "Bad block is in Replace area in socket %d \n", SocketOf(dut));
      } else if (CheckArea(entry.bad_blk) == Area::kFixed) {
        stop |=
            FailDut(dut, 1, "Bad block is in Boot Strap or Boot Loader area in socket %d \n", SocketOf(dut));
      }
    }
    return stop;
  }

  static void SelectLayout() {
    SelectBlock(kBootBlock, true);
    SelectBlock(kMapBlock, true);
    SelectBlocks(kBootBlock + 1, kBootLoaderStart, false);
    SelectBlocks(kBootLoaderEnd, kReplaceableStart, false);
    SelectBlocks(kRbaStart, kMapBlock, false);
    Host().BlockSelCommit();
  }

  uint32_t Place(Dut dut, uint32_t logical) {
    switch (CheckArea(logical)) {
      case Area::kReplaceable: return BadBlocks(dut).Replacement(logical);
      case Area::kSkip: return SkipWithin(dut, logical, kSkipStart, kRbaStart);
      default: return logical;
    }
  }

  bool BMPBufferGenerate(Dut dut) override {
    const BadBlockList bad = BadBlocks(dut);
    bool stop = bad.Contains(kMapBlock) && FailDut(dut, 0, "Blocks for map table are bad on DUT%d", dut + 1);

    uint32_t replacement = kMapBlock - 1;
    for (BB_LIST_ENTRY& entry : bad) {
      if (CheckArea(entry.bad_blk) == Area::kReplaceable) entry.repl_blk = replacement--;
    }
    for (uint32_t blk = 0; blk < kDeviceBlocks; ++blk) {
      if (CheckArea(blk) == Area::kFixed && bad.Contains(blk)) {
        stop |= FailDut(dut, 0, "Blocks in Fixed Area is bad on DUT%d", dut + 1);
      }
      PutLe16(m_table_pages.Page(dut, blk / kEntriesPerPage), 2 * (blk % kEntriesPerPage), Place(dut, blk));
    }
    return stop;
  }

  DutPages m_table_pages;
  HostArray<uint8_t> m_marker_page;
};

}  // namespace

BB_SCHEME(BBMgr_RBA_KRI, .id = 0x4A, .name = "RBA with BBT in LB",
          .construct = ConstructScheme<BBMgr_RBA_KRI>)
