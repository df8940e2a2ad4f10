#include <algorithm>

#include "bbm/DeviceChecks.h"
#include "bbm/Scheme.h"
#include "bbm/ecc/Hamming.h"
#include "bbm/partition/AreaSkipWithTable.h"

namespace {

// The partitions end in padding, and the table page has check codes.
class BBMgr_Skip_BBM1 : public AreaSkipWithTable {
 public:
  BBMgr_Skip_BBM1(const BB_SCHEME_PARAMS& params, uint32_t mark_offset)
      : AreaSkipWithTable(params, mark_offset, kTable,
                          {{0, 15, 16},
                           {16, 133, 144},
                           {144, 8118, 8168},
                           {8168, 8183, kTable.block},
                           {kTable.block, params.dev_blocks, params.dev_blocks}}) {}
  ~BBMgr_Skip_BBM1() override { dbgprintf("BBMgr_Skip_BBM1: dtor\n"); }

  void Initialize() override {
    m_max_bad_blocks = std::min(m_max_bad_blocks, kTable.slots);
    AreaSkipWithTable::Initialize();
    RequireRoom(m_page_sz_bytes, kEccSectorBytes, "the bad block table");
    RequireRoom(m_spare_sz_bytes, kFirstCodeAt + sizeof(Ecc3), "the check codes");
  }

  bool BadBlocksReadNotify() override {
    SetSetcotFlag();
    if (AreaSkipWithTable::BadBlocksReadNotify()) return true;
    for (const Dut dut : kAllDuts) SetSpareAreaValues(BadBlkTableGen(dut));
    return false;
  }

 private:
  static constexpr TableFormat kTable = {.block = 8184, .slots = 63};
  static constexpr uint32_t kFirstCodeAt = 13;
  static constexpr uint32_t kSecondCodeAt = 8;

  void SetSetcotFlag() const {
    for (const Area& partition : m_partitions) partition.DeselectPadding();
    SelectBlock(kTable.block, true, BLOCK_LIST_PROGRAM);
    SelectBlock(kTable.block, true, BLOCK_LIST_ERASE);
    Host().BlockSelCommit();
  }

  // The spare area:
  //
  //    8  3 bytes  code of bytes 256-511
  //   13  3 bytes  code of bytes 0-255
  void SetSpareAreaValues(Bytes page) const {
    constexpr Ecc256Order kOrder = Ecc256Order::kSmartMediaInverted;
    PutBytes(SpareArea(page), kFirstCodeAt, Ecc256(page, kOrder));
    PutBytes(SpareArea(page), kSecondCodeAt, Ecc256(page.subspan(kEccHalfSectorBytes), kOrder));
  }
};

}  // namespace

BB_SCHEME(BBMgr_Skip_BBM1, .id = 0x20, .name = "Skip with BB Table",
          .construct = ConstructScheme<BBMgr_Skip_BBM1>)
