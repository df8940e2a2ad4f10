#include "bbm/DeviceChecks.h"
#include "bbm/DutPages.h"
#include "bbm/Scheme.h"
#include "bbm/skip/BBMgr_Skip.h"

namespace {

// Skips bad blocks, and tells the target of them in block 0:
//
//   page 0  41  u8      number of bad blocks; the rest is the image's own header
//   page 1   0  u16 BE  bad block, once per entry
class BBMgr_Skip_BBL : public BBMgr_Skip {
 public:
  BBMgr_Skip_BBL(const BB_SCHEME_PARAMS& params, uint32_t mark_offset) : BBMgr_Skip(params, mark_offset) {
    dbgprintf("BBMgr_Skip_BBL: ctor\n");
  }
  ~BBMgr_Skip_BBL() override { dbgprintf("BBMgr_Skip_BBL: dtor\n"); }

  void Initialize() override {
    BBMgr_Skip::Initialize();
    if (m_max_bad_blocks > m_page_size / 2) {
      Raise(ERR_GENERAL, "Too many Bad Block Number locations needed!!");
    }
    RequireRoom(m_page_sz_bytes, kCountAt + 1, "the image header");
    m_pListPage.Take(m_page_sz_bytes, 1, "Allocation of Bad Block Number page Failed.");
    m_pHeaderPage.Take(m_page_sz_bytes, 1, "Allocation of Bad struct page Failed.");
  }

  PageData PageDataGet(uint32_t blk, uint32_t page, ImagePageInfo& info) override {
    const ConstBytes image = ImagePage(blk, page, info);
    if (blk == 0 && page == 0) return HeaderPage(image);
    if (blk == 0 && page == 1) return ListPage();
    return PageData::Gang(image);
  }

 private:
  static constexpr uint32_t kCountAt = 41;

  PageData HeaderPage(ConstBytes image) {
    return m_pHeaderPage.ServePatched(
        image, [&](Bytes copy, Dut dut) { Put8(copy, kCountAt, BadBlocks(dut).Count()); });
  }

  PageData ListPage() {
    for (const Dut dut : kAllDuts) {
      const Bytes list = m_pListPage.BlankPage(dut);
      const BadBlockList bad = BadBlocks(dut);
      for (uint32_t i = 0; i < bad.Count(); ++i) PutBe16(list, 2 * i, bad[i].bad_blk);
    }
    return m_pListPage.Serve();
  }

  DutPages m_pHeaderPage;
  DutPages m_pListPage;
};

}  // namespace

BB_SCHEME(BBMgr_Skip_BBList, .id = 0x65, .name = "Skip with BB list",
          .construct = ConstructScheme<BBMgr_Skip_BBL>)
