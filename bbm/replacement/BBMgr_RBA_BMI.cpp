#include "bbm/Scheme.h"
#include "bbm/SpecialMarks.h"
#include "bbm/ecc/Hamming.h"
#include "bbm/replacement/RbaMapTable.h"
#include "bbm/replacement/RbaWithMap.h"

namespace {

// Replaces every bad block from the RBA, whose first three blocks must be good. The job's limit of bad blocks
// stands. Spare words 0 and 5 carry the factory mark.
class BBMgr_RBA_BMI : public RbaWithMap {
 public:
  using RbaWithMap::RbaWithMap;
  ~BBMgr_RBA_BMI() override { dbgprintf("BBMgr_RBA_BMI: dtor\n"); }

  void Initialize() override {
    BadBlockMgr::Initialize();
    ReadLayout();
    m_replacement_blocks = ReplacementBlockCount(kSetAside);
    m_SpecialBBMarkTbl = SmallPageMarks(m_dev_word_size);
    if (HasSectorCodes()) RequirePageSize(kSectors * kEccSectorBytes, CodeOffset(kSectors));
    TakePages();
    SelectBlock(m_usUserBlkAmount, true);
    LimitUserData(m_usUserBlkAmount);
  }

  MarkCodes GetSpecialBBmark() override { return m_SpecialBBMarkTbl.Codes(); }

 private:
  static constexpr uint32_t kSmallPageWords = 512;
  static constexpr uint32_t kSectors = 4;

  static constexpr uint32_t CodeOffset(uint32_t sector) { return 8 + 3 * sector; }
  bool HasSectorCodes() const { return m_page_size > kSmallPageWords; }

  bool BMPBufferGenerate(Dut dut) override {
    const BadBlockList bad = BadBlocks(dut);
    bool stop = false;
    for (uint32_t block = m_usRBAStartNo; block < m_usRBAStartNo + kSetAside; ++block) {
      if (bad.Contains(block)) {
        stop |= FailDut(dut, 0, "blocks for map table or OS are bad on DUT%d", dut + 1);
      }
    }
    stop |= ReplaceFromRba(dut, kSetAside);
    const bool fits = ComposeMap(m_MapPageBuf.BlankPage(dut), bad);
    if (!fits || bad.Count() > m_replacement_blocks) stop |= FailMapTableTooSmall(dut, bad.Count());
    return stop;
  }

  // The target must find every user block, wherever the areas lie.
  bool GetsEntry(uint32_t block) const {
    if (block < m_usUserBlkAmount) return true;
    return block >= m_usUBAStartNo && block <= UserBlockPlace(m_usUserBlkAmount - 1) && !IsInRba(block);
  }

  //   0             the map table, little-endian
  //   spare 8 + 3s  on a large page, the code of sector s = 0 to 3, complemented
  //
  // The table's count is one more than the bad blocks, with or without an entry. False when the entries do
  // not fit the main area.
  bool ComposeMap(Bytes page, BadBlockList bad) const {
    const bool fits = PutMapTable(MainArea(page), ByteOrder::kLittle, bad.Count() + 1, bad,
                                  [this](uint32_t block) { return GetsEntry(block); });
    for (uint32_t sector = 0; HasSectorCodes() && sector < kSectors; ++sector) {
      PutBytes(SpareArea(page), CodeOffset(sector), EccGen3(EccSector(page, sector), true));
    }
    return fits;
  }

  uint32_t m_replacement_blocks = 0;
  MarkTable m_SpecialBBMarkTbl;
};

}  // namespace

BB_SCHEME(BBMgr_RBA_BMI, .id = 0x43, .name = "P10 RBA style", .construct = ConstructScheme<BBMgr_RBA_BMI>)
