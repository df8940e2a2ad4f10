#include "bbm/DeviceChecks.h"
#include "bbm/DutPages.h"
#include "bbm/RelocationTable.h"
#include "bbm/Scheme.h"
#include "bbm/ecc/TwoLaneHamming.h"
#include "bbm/replacement/RbaScheme.h"

namespace {

// Programs the image where it lies. Here the RBA's start is its top block, and replacements are counted down
// from it. The last page of block 0 holds, in place of the image's page:
//
//   0         the relocation table, big-endian, with an entry for every bad block
//   end - 16  the framed code of bytes 0-511
class BBMgrImiRBA : public RbaScheme {
 public:
  using RbaScheme::RbaScheme;
  ~BBMgrImiRBA() override { dbgprintf("BBMgrImiRBA: dtor\n"); }

  void Initialize() override {
    RbaScheme::Initialize();
    ReadLayout();
    m_max_bad_blocks = m_usRBABlkAmount;
    RequirePageSize();
    m_MapPageBuf.Take(m_page_sz_bytes);
    LimitUserData(m_usUserBlkAmount);
  }

  PerDut<uint32_t> BlockNumTranslate(uint32_t logical) override { return Replaced(logical); }

  PageData PageDataGet(uint32_t blk, uint32_t page, ImagePageInfo& info) override {
    if (blk == 0 && page == m_pages_per_block - 1) return m_MapPageBuf.Serve();
    return BadBlockMgr::PageDataGet(blk, page, info);
  }

 private:
  static constexpr uint32_t kMaxRbaBlocks = 126;

  void ReadLayout() override {
    ReadRba(Missing::kIsZero);
    PostUba();
    RequireImageFitsDevice(m_image_blocks, m_dev_blocks);
    if (m_usRBABlkAmount > kMaxRbaBlocks) Raise(ERR_GENERAL, "RBA area exceeds max bmi entry.");
    if (m_usRBAStartNo == 0) Raise(ERR_GENERAL, "UBA start block is in RBA area.");
    if (m_usRBAStartNo >= m_dev_blocks) Raise(ERR_GENERAL, "RBA area exceeds device size.");
    m_usUserBlkAmount = UserBlockCount(m_image_blocks);
    if (m_usUserBlkAmount + m_usRBABlkAmount > m_usRBAStartNo + 1) {
      Raise(ERR_GENERAL, "RBA area overlaps the image blocks.");
    }
  }

  bool BMPBufferGenerate(Dut dut) override {
    const BadBlockList bad = BadBlocks(dut);
    AssignReplacementsDown(bad, m_usRBAStartNo);

    const Bytes page = m_MapPageBuf.BlankPage(dut);
    PutRelocationHeader(page, ByteOrder::kBig, bad.Count());
    for (uint32_t j = 0; j < bad.Count(); ++j) {
      PutRelocationEntry(page, ByteOrder::kBig, j, bad[j].bad_blk, bad[j].repl_blk);
    }
    const FramedEcc6 code = EccGen_IMI6B(page);
    PutBytes(page, page.size() - code.size(), code);

    const uint32_t rba_end = m_usRBAStartNo + 1;
    const uint32_t good_in_rba = m_usRBABlkAmount - bad.CountIn(rba_end - m_usRBABlkAmount, rba_end);
    return bad.Count() > good_in_rba && FailReserveTooSmall(dut, bad.Count());
  }

  DutPages m_MapPageBuf;
};

}  // namespace

BB_SCHEME(BBMgr_IMI_RBA, .id = 0x28, .name = "Imi RBA", .construct = ConstructScheme<BBMgrImiRBA>)
