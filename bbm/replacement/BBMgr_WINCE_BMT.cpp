#include "bbm/DeviceChecks.h"
#include "bbm/RelocationTable.h"
#include "bbm/Scheme.h"
#include "bbm/SpecialMarks.h"
#include "bbm/ecc/TwoLaneHamming.h"
#include "bbm/replacement/RbaMapInImage.h"

namespace {

// A block is bad only when spare words 0 and 5 both say so.
constexpr SPECIAL_BBMARK_E kByteMarks[] = {BBMARK_LOW_AND, BBMARK_SKIP,    BBMARK_SKIP, BBMARK_SKIP,
                                           BBMARK_SKIP,    BBMARK_LOW_AND, BBMARK_END};
constexpr SPECIAL_BBMARK_E kWordMarks[] = {BBMARK_WORD_AND, BBMARK_SKIP,     BBMARK_SKIP, BBMARK_SKIP,
                                           BBMARK_SKIP,     BBMARK_WORD_AND, BBMARK_END};

// The RBA is the top 127 blocks, and replaces the bad blocks below it from the top down. Page 63 of block 0:
//
//   main      the relocation table, little-endian. It counts all bad blocks, but lists none of the RBA's
//   spare 40  the codes of the first four sectors, as for an 8-bit device; the rest is the image's
class BBMgr_WINCE_BMT : public RbaMapInImage {
 public:
  using RbaMapInImage::RbaMapInImage;
  ~BBMgr_WINCE_BMT() override { dbgprintf("BBMgr_WINCE_BMT: dtor\n"); }

  void Initialize() override {
    RbaMapInImage::Initialize();
    TakeMap(m_mainarea_sz_bytes);
    RequireImageFitsDevice(m_image_blocks, m_dev_blocks);
    if (m_dev_blocks <= kRbaBlocks) Raise(ERR_GENERAL, "RBA area exceeds device size.");
    m_usRBABlkAmount = kRbaBlocks;
    m_usUserBlkAmount = m_usRBAStartNo = m_dev_blocks - kRbaBlocks;

    const uint32_t posted_blocks = m_usUserBlkAmount - 1;  // one fewer than are programmed
    Log("UBA_num_blocks = %d, Max user data size = %d bytes", posted_blocks, posted_blocks * BlockBytes());
    RequireKnownBusWidth(m_dev_word_size);
    RequirePageSize(kCodedBytes, kSpareBytes);
    RequirePagesPerBlock(kTablePage + 1);
  }

  PageData PageDataGet(uint32_t blk, uint32_t page, ImagePageInfo& info) override {
    const ConstBytes image_page = ImagePage(blk, page, info);
    if (blk != 0 || page != kTablePage) return PageData::Gang(image_page);

    const PageData merged = MergeMap(image_page, 0, m_mainarea_sz_bytes);
    for (const Dut dut : kAllDuts) {
      const Bytes composed = m_FSMapPage.Page(dut);
      PutMonahansCodes(composed.first(kCodedBytes), SpareArea(composed), /*word_size=*/1);
    }
    return merged;
  }

  MarkCodes GetSpecialBBmark() override { return m_dev_word_size == 1 ? kByteMarks : kWordMarks; }

 private:
  static constexpr uint32_t kRbaBlocks = 127;
  static constexpr uint32_t kTablePage = 63;
  static constexpr uint32_t kCodedBytes = 2048;
  static constexpr uint32_t kSpareBytes = 64;

  void AdjustSelection() override {
    SelectBlock(0, true);
    SelectBlocks(m_usRBAStartNo, m_dev_blocks, false);
    Host().BlockSelCommit();
  }

  bool BMPBufferGenerate(Dut dut) override {
    const BadBlockList bad = BadBlocks(dut);
    const Bytes table = m_FSMap.BlankPage(dut);
    const bool stop =
        bad.Contains(0) && FailDut(dut, 0, "blocks for map table or OS are bad on DUT%d", dut + 1);
    if (OutnumbersRba(dut)) return stop;

    AssignReplacementsDown(bad, m_dev_blocks - 1);
    PutRelocationHeader(table, ByteOrder::kLittle, bad.Count());
    for (uint32_t j = 0; j < bad.Count() && !IsInRba(bad[j].bad_blk); ++j) {
      PutRelocationEntry(table, ByteOrder::kLittle, j, bad[j].bad_blk, bad[j].repl_blk);
    }
    return stop;
  }
};

}  // namespace

BB_SCHEME(BBMgr_WINCE_BMT, .id = 0x4E, .name = "WinCE of Dizirazu",
          .construct = ConstructScheme<BBMgr_WINCE_BMT>)
