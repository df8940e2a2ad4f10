#include "bbm/Scheme.h"
#include "bbm/images/MediaTekScheme.h"

namespace {

// All code partitions skip bad blocks as one area.
class BBMgr_MTK : public MediaTekScheme {
 public:
  BBMgr_MTK(const BB_SCHEME_PARAMS& params, uint32_t bb_mark_offset)
      : MediaTekScheme(params, bb_mark_offset) {
    dbgprintf("BBMgr_MTK: ctor\n");
  }
  ~BBMgr_MTK() override { dbgprintf("BBMgr_MTK: dtor\n"); }

 private:
  // One setting serves both purposes.
  void ReadFlags(uint32_t number, Partition& partition) override {
    partition.map_flag = partition.max_blocks = PartitionSetting(number, "MFlag");
  }

  // The last page of the block:
  //
  //    8  10 records  from the second partition on
  //   88  u16 LE      code partitions - 1
  std::optional<PageData> TablePage(uint32_t page, ConstBytes image) override {
    if (page != m_pages_per_block - 1) return std::nullopt;
    return Patched(image, [this](Bytes out, Dut dut) {
      PutPartitionRecords(out, dut, kTablePartition);
      PutLe16(out, kRecordCountAt, m_Codepart_num - kTablePartition);
    });
  }
};

}  // namespace

BB_SCHEME(BBMgr_MTK, .id = 0x63, .name = "MTK File Trans format", .construct = ConstructScheme<BBMgr_MTK>)
