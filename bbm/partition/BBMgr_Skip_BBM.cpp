#include <algorithm>

#include "bbm/Scheme.h"
#include "bbm/partition/AreaSkipWithTable.h"

namespace {

// The partitions have no padding, so a bad block in any of them ends the job. Skipping starts at the table.
class BBMgr_Skip_BBM : public AreaSkipWithTable {
 public:
  BBMgr_Skip_BBM(const BB_SCHEME_PARAMS& params, uint32_t mark_offset)
      : AreaSkipWithTable(params, mark_offset, {.block = m_InvalidStartBlk, .slots = 62}) {}
  ~BBMgr_Skip_BBM() override { dbgprintf("BBMgr_Skip_BBM: dtor\n"); }

  uint32_t NumBlocksProgGet() override { return std::min(m_image_blocks, m_dev_blocks - m_max_bad_blocks); }

  bool BadBlocksReadNotify() override {
    if (AreaSkipWithTable::BadBlocksReadNotify()) return true;
    for (const Dut dut : kAllDuts) {
      RequireGoodBelow(dut, m_AppStartBlk, "APP");
      RequireGoodBelow(dut, m_DataStartBlk, "Data");
      RequireGoodBelow(dut, m_LoaderStartBlk, "Loader");
      RequireGoodBelow(dut, m_InvalidStartBlk, "Invalid");
      if (IsActive(dut)) BadBlkTableGen(dut);
    }
    return false;
  }

  PerDut<uint32_t> BlockNumTranslate(uint32_t logical) override {
    return BlockNumTranslate_Skip(logical, m_InvalidStartBlk);
  }

 private:
  static constexpr uint32_t m_AppStartBlk = 16;
  static constexpr uint32_t m_DataStartBlk = 144;
  static constexpr uint32_t m_LoaderStartBlk = 8168;
  static constexpr uint32_t m_InvalidStartBlk = 8194;

  void RequireGoodBelow(Dut dut, uint32_t start, const char* partition) {
    if (BadBlocks(dut).CountIn(0, start) == 0) return;
    Raise(ERR_GENERAL, Format("Device Block in block map exceeds device %s start.", partition));
  }
};

}  // namespace

BB_SCHEME(BBMgr_Skip_BBM, .id = 0x18, .name = "Skip BBM", .construct = ConstructScheme<BBMgr_Skip_BBM>)
