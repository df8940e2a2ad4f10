#include <algorithm>

#include "bbm/Scheme.h"
#include "bbm/partition/AreaSkipWithTable.h"

namespace {

// The partitions have no padding, so each bad block in one of them leaves its last logical block without a
// place on that socket.
class BBMgr_Skip_BBM : public AreaSkipWithTable {
 public:
  BBMgr_Skip_BBM(const BB_SCHEME_PARAMS& params, uint32_t mark_offset)
      : AreaSkipWithTable(params, mark_offset, {.block = m_InvalidStartBlk, .slots = 62},
                          AreaTable::Adjoining(kPartitionStarts, params.dev_blocks)) {}
  ~BBMgr_Skip_BBM() override { dbgprintf("BBMgr_Skip_BBM: dtor\n"); }

  uint32_t NumBlocksProgGet() override { return std::min(m_image_blocks, m_dev_blocks - m_max_bad_blocks); }

  // The limit may allow more bad blocks than a page can list: such a socket's table would be cut short.
  bool BadBlocksReadNotify() override {
    if (AreaSkipWithTable::BadBlocksReadNotify()) return true;
    bool stop = false;
    for (const Dut dut : kAllDuts) {
      if (!IsActive(dut) || !BadBlkTableGen(dut).empty()) continue;
      stop |= FailDut(dut, 1, "Too many bad blocks (%d) for the bad block table on Skt%d",
                      BadBlocks(dut).Count(), SocketOf(dut));
    }
    return stop;
  }

 private:
  static constexpr uint32_t m_AppStartBlk = 16;
  static constexpr uint32_t m_DataStartBlk = 144;
  static constexpr uint32_t m_LoaderStartBlk = 8168;
  static constexpr uint32_t m_InvalidStartBlk = 8194;
  static constexpr uint32_t kPartitionStarts[] = {0, m_AppStartBlk, m_DataStartBlk, m_LoaderStartBlk,
                                                  m_InvalidStartBlk};
};

}  // namespace

BB_SCHEME(BBMgr_Skip_BBM, .id = 0x18, .name = "Skip BBM", .construct = ConstructScheme<BBMgr_Skip_BBM>)
