#include <algorithm>

#include "bbm/DeviceChecks.h"
#include "bbm/Scheme.h"
#include "bbm/ecc/Crc.h"
#include "bbm/skip/SkipWithOwnPages.h"

namespace {

// Skips bad blocks, and lists them in page 31 of block 0:
//
//    0  6 bytes      "XBLKS" and a zero
//    6  u16 LE       number of bad blocks, also when it is above 40
//    8  40 x u16 LE  bad blocks, then zeros
//   88  u16 LE       CRC-16/MCRF4XX of bytes 0-87
class BBMgr_makeBBtable_Skip : public SkipWithOwnPages {
 public:
  using SkipWithOwnPages::SkipWithOwnPages;
  ~BBMgr_makeBBtable_Skip() override { dbgprintf("BBMgr_makeBBtable_Skip: dtor\n"); }

  void Initialize() override {
    SkipWithOwnPages::Initialize();
    if (m_pages_per_block > kTablePage) RequireRoom(m_page_sz_bytes, kCrcAt + 2, "the bad block table");
  }

 private:
  static constexpr char m_tableSig[] = "XBLKS";
  static constexpr uint32_t kTablePage = 31;
  static constexpr uint32_t kCountAt = 6;
  static constexpr uint32_t kEntriesAt = 8;
  static constexpr uint32_t kEntries = 40;
  static constexpr uint32_t kCrcAt = kEntriesAt + 2 * kEntries;

  bool IsOwnPage(uint32_t blk, uint32_t page) override { return blk == 0 && page == kTablePage; }

  void ComposePage(Bytes out, Dut dut, uint32_t) override {
    const BadBlockList bad = BadBlocks(dut);
    const Bytes table = out.first(kCrcAt);
    Fill(table, 0x00);
    PutText(table, 0, m_tableSig);
    PutLe16(table, kCountAt, bad.Count());
    for (uint32_t i = 0; i < std::min(bad.Count(), kEntries); ++i) {
      PutLe16(table, kEntriesAt + 2 * i, bad[i].bad_blk);
    }
    PutLe16(out, kCrcAt, Crc16Reflected::Update(0xFFFF, table));
  }
};

}  // namespace

BB_SCHEME(BBMgr_makeBBtable_skip, .id = 0x30, .name = "make BBtable and skip",
          .construct = ConstructScheme<BBMgr_makeBBtable_Skip>)
