#include <algorithm>

#include "bbm/DeviceChecks.h"
#include "bbm/Scheme.h"
#include "bbm/skip/SkipWithOwnPages.h"

namespace {

// Skips bad blocks, with a limit of its own, and patches the first 16 into page 63 of block 0.
class BBMgr_VoceraSkip_BBTable : public SkipWithOwnPages {
 public:
  using SkipWithOwnPages::SkipWithOwnPages;
  ~BBMgr_VoceraSkip_BBTable() override { dbgprintf("BBMgr_VoceraSkip_BBTable: dtor\n"); }

  void Initialize() override {
    SkipWithOwnPages::Initialize();
    m_MaxBadAllowed = SettingOr(m_pSettingName, kEntries);
    if (m_MaxBadAllowed >= m_dev_blocks) {
      Raise(ERR_GENERAL, Format("'%s' leaves no block for the image", m_pSettingName));
    }
    if (m_pages_per_block > kTablePage) RequireRoom(m_mainarea_sz_bytes, 2 * kEntries, "the bad block table");
  }

  uint32_t NumBlocksProgGet() override { return std::min(m_image_blocks, m_dev_blocks - m_MaxBadAllowed); }

  bool BadBlocksReadNotify() override {
    if (SkipWithOwnPages::BadBlocksReadNotify()) return true;
    bool stop = false;
    for (const Dut dut : kAllDuts) {
      if (m_bad_blk_listed[dut] <= m_MaxBadAllowed) continue;
      m_bad_blk_listed[dut] = m_MaxBadAllowed;  // keeps the failed socket's translation inside the device
      stop |= FailDut(dut, 1, "Found too many bad blocks, on skt %d, max allowed is %d \n", SocketOf(dut),
                      m_MaxBadAllowed);
    }
    return stop;
  }

 private:
  static constexpr char m_pSettingName[] = "Max Bad Block Allowed in Handle Blocks";
  static constexpr uint32_t kTablePage = 63;
  static constexpr uint32_t kEntries = 16;

  bool IsOwnPage(uint32_t blk, uint32_t page) override { return blk == 0 && page == kTablePage; }
  bool PatchesImage() const override { return true; }

  // The last 32 bytes of the main area:
  //
  //   0  16 x u16 BE  bad blocks, then 0xFFFF
  void ComposePage(Bytes out, Dut dut, uint32_t) override {
    const Bytes table = MainArea(out).last(2 * kEntries);
    const BadBlockList bad = BadBlocks(dut);
    for (uint32_t i = 0; i < kEntries; ++i) PutBe16(table, 2 * i, i < bad.Count() ? bad[i].bad_blk : 0xFFFF);
  }

  uint32_t m_MaxBadAllowed = kEntries;
};

}  // namespace

BB_SCHEME(BBMgr_VoceraSkip_BBTable, .id = 0x5A, .name = "Vocera Skip with BB Table",
          .construct = ConstructScheme<BBMgr_VoceraSkip_BBTable>)
