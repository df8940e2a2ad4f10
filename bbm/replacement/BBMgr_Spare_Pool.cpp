#include "bbm/DutPages.h"
#include "bbm/Scheme.h"
#include "bbm/replacement/RbaScheme.h"

namespace {

// Replaces bad blocks from the whole RBA. In place of a map, each replacement says in the spare area of its
// page 2 whose data it holds:
//
//   0  u16  the logical block: big-endian if the host swaps bytes, else little-endian
//   2  u16  0
class BBMgr_Spare_Pool : public RbaScheme {
 public:
  using RbaScheme::RbaScheme;
  ~BBMgr_Spare_Pool() override { dbgprintf("BBMgr_Spare_Pool: dtor\n"); }

  void Initialize() override {
    RbaScheme::Initialize();
    ReadLayout();
    m_max_bad_blocks = m_usRBABlkAmount;
    RequirePageSize();
    m_TagPageBuf.Take(m_page_sz_bytes);
    LimitUserData(m_usUserBlkAmount);
  }

  PageData PageDataGet(uint32_t blk, uint32_t page, ImagePageInfo& info) override {
    PageData data = BadBlockMgr::PageDataGet(blk, page, info);
    if (page != kTagPage) return data;

    const PerDut<uint32_t> phys = BlockNumTranslate(blk);
    for (const Dut dut : kAllDuts) {
      if (!IsInRba(phys[dut])) continue;
      data.mode = DATA_MODE_SET;
      data.dut[dut] = TaggedCopy(dut, data.dut[dut], blk);
    }
    return data;
  }

 private:
  static constexpr uint32_t kTagPage = 2;

  bool BMPBufferGenerate(Dut dut) override { return ReplaceFromRba(dut, 0); }

  ConstBytes TaggedCopy(Dut dut, ConstBytes image_page, uint32_t logical) {
    const Bytes page = m_TagPageBuf.Page(dut);
    PutBytes(page, 0, image_page);
    PutNumber(SpareArea(page), 0, 2, HostSwapsBytes() ? ByteOrder::kBig : ByteOrder::kLittle, logical);
    PutLe16(SpareArea(page), 2, 0);
    return page;
  }

  DutPages m_TagPageBuf;
};

}  // namespace

BB_SCHEME(BBMgr_Spare_Pool, .id = 0x44, .name = "Spare Pool Scheme",
          .construct = ConstructScheme<BBMgr_Spare_Pool>)
