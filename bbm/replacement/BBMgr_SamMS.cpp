#include <algorithm>

#include "bbm/DutPages.h"
#include "bbm/Scheme.h"
#include "bbm/ecc/Hamming.h"
#include "bbm/replacement/RbaScheme.h"

namespace {

// Stores the image one page early: its first page opens the highest good block, the BBFI block, which is the
// last logical block. The good blocks below that one replace the bad blocks, from the top down. From page 1
// on, the main areas of the BBFI block hold a table:
//
//   0       u16 LE  how far the last replacement lies below the device's last block; 0 without any
//   2 + 2b  u16 LE  the replacement of block b, or 0xFFFF
//
// A page that the table fills has the spare area of the image's first page, with the code of its first sector
// at byte 8.
class BBMgr_SamMS : public RbaScheme {
 public:
  using RbaScheme::RbaScheme;
  ~BBMgr_SamMS() override { dbgprintf("BBMgr_SamMS: dtor\n"); }

  void Initialize() override {
    BadBlockMgr::Initialize();
    CheckDevice();
    m_usUserBlkAmount = m_dev_blocks - m_max_bad_blocks;
    if (m_image_blocks < m_usUserBlkAmount) {
      Raise(ERR_GENERAL, "The image blocks do not reach the BBFI block.");
    }

    m_pImagePage0.Take(m_page_sz_bytes);
    m_pNextBlockPage.Take(m_page_sz_bytes);
    m_pBBFI.Take(m_page_sz_bytes, m_pages_per_block - 1);
    FetchFirstPage(0, m_pImagePage0);
    RequireNothingPastTheBbfiPage();
  }

  PerDut<uint32_t> BlockNumTranslate(uint32_t logical) override {
    return IsBbfiBlock(logical) ? m_BBFIBlk : Replaced(logical);
  }

  PageData PageDataGet(uint32_t blk, uint32_t page, ImagePageInfo& info) override {
    if (IsBbfiBlock(blk)) {
      return page == 0 ? PageData::Set(SameOnAllDuts<ConstBytes>(m_pImagePage0)) : m_pBBFI.Serve(page - 1);
    }
    if (page + 1 < m_pages_per_block) return BadBlockMgr::PageDataGet(blk, page + 1, info);
    if (blk + 1 != info.firstBlock + info.numBlocks) return BadBlockMgr::PageDataGet(blk + 1, 0, info);

    FetchFirstPage(blk + 1, m_pNextBlockPage);
    return PageData::Gang(m_pNextBlockPage);
  }

 private:
  static constexpr uint32_t kCodeOffset = 8;

  bool IsBbfiBlock(uint32_t logical) const { return logical == m_usUserBlkAmount - 1; }
  uint32_t TableWords() const { return 1 + m_dev_blocks; }
  uint32_t FullTablePages() const { return TableWords() / m_page_size; }

  void CheckDevice() const {
    if (m_dev_word_size != 2) Raise(ERR_GENERAL, "The scheme needs a 16-bit device");
    if (m_max_bad_blocks >= m_dev_blocks) Raise(ERR_GENERAL, "No blocks are left for the UBA area.");
    RequirePagesPerBlock(1 + DivideRoundingUp(TableWords(), m_page_size));
    if (FullTablePages() != 0) RequirePageSize(kEccSectorBytes, kCodeOffset + Ecc3{}.size());
  }

  // Of the last logical block, only the first page has a place: the last page of the block before. The
  // image must hold nothing after it.
  void RequireNothingPastTheBbfiPage() {
    const uint64_t end = std::min<uint64_t>(ImageFileBytes(), ImageOffset(m_image_blocks));
    for (uint64_t offset = ImageOffset(m_usUserBlkAmount - 1, 1); offset < end; offset += m_page_sz_bytes) {
      Fill(m_pNextBlockPage, kErased);
      ImageBytesGet(offset, m_pNextBlockPage);
      if (IsErased(m_pNextBlockPage)) continue;
      Raise(ERR_IMAGE_TOO_LARGE,
            Format("The image has data past the first page of block %d, where the format has no room",
                   m_usUserBlkAmount - 1));
    }
  }

  void FetchFirstPage(uint32_t blk, Bytes page) const {
    if (!ImageBytesGet(ImageOffset(blk), page)) Raise(ERR_GENERAL, "can't get image buffer");
  }

  bool BMPBufferGenerate(Dut dut) override {
    const BadBlockList bad = BadBlocks(dut);
    const uint32_t last_block = m_dev_blocks - 1;
    m_BBFIBlk[dut] = bad.GoodDown(last_block);
    AssignReplacementsDown(bad, m_BBFIBlk[dut] - 1);
    Fill(m_pBBFI.All(dut), kErased);

    // That is one for each bad block, and one more for each that the way down has stepped over.
    const uint32_t lowest = bad.empty() ? last_block : bad.back().repl_blk;
    const uint32_t bad_count = lowest == kNoBlock ? m_dev_blocks : last_block - lowest;
    if (bad_count >= m_max_bad_blocks) {
      return FailDut(dut, 1, "Number of bad blocks exceeds maximum on dut%d", SocketOf(dut));
    }

    for (const BB_LIST_ENTRY& entry : bad) PutTableWord(dut, 1 + entry.bad_blk, entry.repl_blk);
    for (uint32_t page = 0; page < FullTablePages(); ++page) PutSpareArea(m_pBBFI.Page(dut, page));
    PutTableWord(dut, 0, bad_count);  // last: the stored code covers 0xFFFF in its place
    return false;
  }

  void PutTableWord(Dut dut, uint32_t index, uint32_t value) {
    PutLe16(m_pBBFI.Page(dut, index / m_page_size), 2 * (index % m_page_size), value);
  }

  void PutSpareArea(Bytes page) {
    PutBytes(SpareArea(page), 0, SpareArea(m_pImagePage0));
    PutBytes(SpareArea(page), kCodeOffset, make_ecc_512(page));
  }

  PerDut<uint32_t> m_BBFIBlk = {};
  DutPages m_pBBFI;
  HostArray<uint8_t> m_pImagePage0;
  HostArray<uint8_t> m_pNextBlockPage;  // the page that follows the chunk
};

}  // namespace

BB_SCHEME(BBMgr_SamMS, .id = 0x10, .name = "Samsung Windows CE style",
          .construct = ConstructScheme<BBMgr_SamMS, 2>)
