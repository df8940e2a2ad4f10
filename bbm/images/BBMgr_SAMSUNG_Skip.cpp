#include <algorithm>

#include "bbm/DutPages.h"
#include "bbm/Scheme.h"
#include "bbm/images/CustomerLayout.h"

namespace {

// Skips bad blocks. The device's last block is marked bad to hide it, and takes the image's last block:
//
//   pages 0 to 3  zeros, as the mark
//   page 4        the socket's bad block table
//   page 5        the image's page, with the serial value as a u32 BE at byte 150
class BBMgr_SAMSUNG_Skip : public BadBlockMgr {
 public:
  using BadBlockMgr::BadBlockMgr;
  ~BBMgr_SAMSUNG_Skip() override { dbgprintf("BBMgr_SAMSUNG_Skip: dtor\n"); }

  void Initialize() override {
    m_SerialData = SFValueGetPrivate("SAMSUNG: Serial Data");
    RequireLayoutFits(m_pages_per_block <= kSerialPage || m_page_sz_bytes >= kSerialAt + sizeof m_SerialData);
    m_pTablePage.Take(m_page_sz_bytes);
    m_SerialPage.Take(m_page_sz_bytes);
    m_LastBlk = m_dev_blocks - 1;
    SelectBlocks(m_dev_blocks - m_max_bad_blocks, m_LastBlk, false);
    SelectBlock(m_LastBlk, true);
    Host().BlockSelCommit();
    BadBlockMgr::Initialize();
  }

  uint32_t NumBlocksProgGet() override { return std::min(m_image_blocks, m_dev_blocks); }
  uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }

  MARK_BAD_E GetBlocksToMarkBad(PerDut<std::span<const uint32_t>>& lists, Bytes page_data,
                                uint32_t& pages) override {
    lists.fill({&m_LastBlk, 1});
    Fill(page_data, 0x00);
    pages = kTablePage;
    return MARK_BAD_WRITE;
  }

  bool BadBlocksReadNotify() override {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    m_pTablePage.Erase();
    return CheckActiveDuts([this](Dut dut) { return !ComposeTable(dut) && FailForFullTable(dut); });
  }

  // Only a read reaches beyond the good blocks, and gets the highest of them again.
  PerDut<uint32_t> BlockNumTranslate(uint32_t logical) override {
    return ForEachDut([&](Dut dut) {
      return logical == m_LastBlk ? TableBlock(dut)
                                  : std::min(BadBlocks(dut).Skip(logical), LastGoodBlock(dut));
    });
  }

  PageData PageDataGet(uint32_t blk, uint32_t page, ImagePageInfo& info) override {
    const ConstBytes image = ImagePage(blk, page, info);
    if (blk != m_LastBlk) return PageData::Gang(image);
    if (page < kTablePage) return PageData::None();
    if (page == kTablePage) return m_pTablePage.Serve();
    if (page != kSerialPage || CurrentOperation() == HOST_OP_READ) return PageData::Gang(image);
    PutBytes(m_SerialPage, 0, image);
    PutBe32(m_SerialPage, kSerialAt, m_SerialData);
    return PageData::Gang(m_SerialPage);
  }

 private:
  static constexpr uint32_t kTablePage = 4;
  static constexpr uint32_t kSerialPage = 5;
  static constexpr uint32_t kSerialAt = 150;

  uint32_t LastGoodBlock(Dut dut) { return BadBlocks(dut).GoodDown(m_LastBlk); }
  // The target looks right above its highest good block. An empty socket does not list the marked one.
  uint32_t TableBlock(Dut dut) { return std::min(LastGoodBlock(dut) + 1, m_LastBlk); }

  // False when the table does not fit its page:
  //
  //   0  u8      0xBD
  //   1  u8      number of entries, modulo 256
  //   2  u16 BE  each bad block but the table's own
  bool ComposeTable(Dut dut) {
    const Bytes table = m_pTablePage.Page(dut);
    const uint32_t own_block = TableBlock(dut);
    Put8(table, 0, 0xBD);
    Put8(table, 1, BadBlocks(dut).Count() - 1);
    size_t at = 2;
    for (const BB_LIST_ENTRY& entry : BadBlocks(dut)) {
      if (entry.bad_blk == own_block) continue;
      if (at + 2 > table.size()) return false;
      PutBe16(table, at, entry.bad_blk);
      at += 2;
    }
    return true;
  }

  uint32_t m_SerialData = 0;
  uint32_t m_LastBlk = 0;
  DutPages m_pTablePage;
  HostArray<uint8_t> m_SerialPage;
};

}  // namespace

BB_SCHEME(BBMgr_SAMSUNG_Skip, .id = 0x7C, .name = "SAMSUNG Skip bad block",
          .construct = ConstructScheme<BBMgr_SAMSUNG_Skip>)
