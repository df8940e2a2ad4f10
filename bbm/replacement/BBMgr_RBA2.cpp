#include "bbm/Scheme.h"
#include "bbm/ecc/Hamming.h"
#include "bbm/replacement/RbaMapTable.h"
#include "bbm/replacement/RbaWithMap.h"

namespace {

// Replaces bad blocks 0 to 18 from the RBA, and skips those above. Skipping has no room of its own: it pushes
// the last user blocks out of their area, and leaves them without a place.
class BBMgrRBA2 : public RbaWithMap {
 public:
  using RbaWithMap::RbaWithMap;
  ~BBMgrRBA2() override { dbgprintf("BBMgrRBA2: dtor\n"); }

  PerDut<uint32_t> BlockNumTranslate(uint32_t logical) override {
    return ForEachDut([&](Dut dut) { return Place(dut, logical); });
  }

 private:
  static constexpr uint32_t kSkipStart = 19;

  uint32_t Place(Dut dut, uint32_t logical) {
    const uint32_t block = PlaceIfGood(logical);
    if (logical >= m_usUserBlkAmount) return block;
    if (block < kSkipStart) return BadBlocks(dut).Replacement(block);
    return SkipWithin(dut, block, kSkipStart, block < m_usRBAStartNo ? m_usRBAStartNo : m_dev_blocks);
  }

  bool BMPBufferGenerate(Dut dut) override {
    bool stop = false;
    if (BadBlocks(dut).Contains(m_usRBAStartNo)) {
      stop |= FailDut(dut, 0, "Blocks for map table are bad on DUT%d", dut + 1);
    }
    stop |= ReplaceFromRba(dut, kSetAside, kSkipStart);
    stop |= CheckMapTableSize(dut);
    ComposeMap(m_MapPageBuf.BlankPage(dut), BadBlocks(dut));
    return stop;
  }

  //   0        the map table of the replaced blocks, little-endian
  //   end - 8  the code of bytes 0-511, complemented
  void ComposeMap(Bytes page, BadBlockList bad) const {
    PutMapTable(MainArea(page), ByteOrder::kLittle, kMapTableVersion, bad,
                [](uint32_t block) { return block < kSkipStart; });
    PutBytes(page, page.size() - 8, EccGen_S(page));
  }
};

}  // namespace

BB_SCHEME(BBMgr_RBA2, .id = 0x26, .name = "Samsung RBA2 style", .construct = ConstructScheme<BBMgrRBA2>)
