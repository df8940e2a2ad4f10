#include <algorithm>

#include "bbm/DeviceChecks.h"
#include "bbm/RelocationTable.h"
#include "bbm/Scheme.h"
#include "bbm/ecc/Hamming.h"
#include "bbm/ecc/TwoLaneHamming.h"
#include "bbm/images/CustomerLayout.h"
#include "bbm/skip/SkipWithOwnPages.h"

namespace {

// Skips bad blocks. Yet the relocation table in page 63 of block 0, little-endian, pairs each of them with
// a good block from the top of the device down. Its page carries the first four bytes of each sector's
// code, and zeros for the other two.
class BBMgr_MB3000_MP_BT : public SkipWithOwnPages {
 public:
  using SkipWithOwnPages::SkipWithOwnPages;
  ~BBMgr_MB3000_MP_BT() override { dbgprintf("BBMgr_MB3000_MP_BT: dtor\n"); }

  void Initialize() override {
    SelectBlock(0, true);
    Host().BlockSelCommit();
    RequireImageFitsDevice(m_image_blocks, m_dev_blocks);
    RequireLayoutFits(m_mainarea_sz_bytes >= kMainBytes &&
                      m_page_sz_bytes >= kMainBytes + MonahansCodeOffset(kSectors));
    SkipWithOwnPages::Initialize();
  }

  bool BadBlocksReadNotify() override {
    if (SkipWithOwnPages::BadBlocksReadNotify()) return true;
    return CheckActiveDuts([this](Dut dut) {
      return BadBlocks(dut).Count() > kMaxEntries &&
             FailDut(dut, 1, "Too many bad block !!!, abnormal flash, have to format\r\n");
    });
  }

 private:
  static constexpr uint32_t kTablePage = 63;
  static constexpr uint32_t kMaxEntries = 127;
  static constexpr uint32_t kSectors = 4;
  static constexpr uint32_t kMainBytes = kSectors * kEccSectorBytes;

  bool IsOwnPage(uint32_t blk, uint32_t page) override { return blk == 0 && page == kTablePage; }

  void ComposePage(Bytes out, Dut dut, uint32_t) override {
    const BadBlockList bad = BadBlocks(dut);
    const uint32_t entries = std::min(bad.Count(), kMaxEntries);  // a failed socket may list more
    PutRelocationHeader(out, ByteOrder::kLittle, entries);
    for (uint32_t i = 0; i < entries; ++i) {
      PutRelocationEntry(out, ByteOrder::kLittle, i, bad[i].bad_blk, bad.GoodDown(m_dev_blocks - 1, i));
    }
    const Bytes spare = out.subspan(kMainBytes);
    PutMonahansCodes(out.first(kMainBytes), spare, /*word_size=*/1);
    for (uint32_t sector = 0; sector < kSectors; ++sector) PutLe16(spare, MonahansCodeOffset(sector) + 4, 0);
  }
};

}  // namespace

BB_SCHEME(BBMgr_MB3000_MP_BT, .id = 0x7E, .name = "DoviviDizi MB3000 Series BBM",
          .construct = ConstructScheme<BBMgr_MB3000_MP_BT>)
