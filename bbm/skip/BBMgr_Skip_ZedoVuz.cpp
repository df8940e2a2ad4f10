#include "bbm/DeviceChecks.h"
#include "bbm/Scheme.h"
#include "bbm/ecc/Crc.h"
#include "bbm/skip/SkipWithOwnPages.h"

namespace {

// Skips bad blocks, and lists them in page 15 of block 0. Two of the first four blocks must be good.
class BBMgr_Skip_ZedoVuz : public SkipWithOwnPages {
 public:
  using SkipWithOwnPages::SkipWithOwnPages;
  ~BBMgr_Skip_ZedoVuz() override { dbgprintf("BBMgr_Skip_ZedoVuz: dtor\n"); }

  void Initialize() override {
    SkipWithOwnPages::Initialize();
    RequireRoom(m_mainarea_sz_bytes, kEntriesAt + 4 * (uint64_t{m_max_bad_blocks} + 1), "the bad block list");
    if (m_pages_per_block > kListPage) RequireRoom(m_spare_sz_bytes, CrcAt() + 4, "the CRC");
  }

  bool BadBlocksReadNotify() override {
    const bool stop = SkipWithOwnPages::BadBlocksReadNotify();
    for (const Dut dut : kAllDuts) {
      // One report for each block too many. The socket fails, but the job goes on whatever the host answers.
      for (uint32_t early = BadBlocks(dut).CountIn(0, kEarlyBlocks); early > kEarlyBadAllowed; --early) {
        FailDut(dut, 0, "Too many early bad blocks on Skt%d", dut);
      }
    }
    return stop;
  }

 private:
  static constexpr uint32_t m_Magic[] = {0xCEFAADBA, 0xAFDEFECA};
  static constexpr uint32_t kListPage = 15;
  static constexpr uint32_t kCountAt = 4;
  static constexpr uint32_t kEntriesAt = 8;
  static constexpr uint32_t kEarlyBlocks = 4;
  static constexpr uint32_t kEarlyBadAllowed = 2;

  // A large page has its bad-block mark in spare byte 0.
  uint32_t CrcAt() const { return m_mainarea_sz_bytes == 2048 ? 1 : 0; }

  bool IsOwnPage(uint32_t blk, uint32_t page) override { return blk == 0 && page == kListPage; }

  //   main   0       u32 BE      first magic number
  //          4       u32 LE      n, the number of bad blocks
  //          8       n x u32 LE  bad blocks
  //          8 + 4n  u32 BE      second magic number
  //   spare  0 or 1  u32 LE      CRC-32/BZIP2 of the main area but its last four bytes, XOR those as u32 BE
  void ComposePage(Bytes out, Dut dut, uint32_t) override {
    const Bytes main = MainArea(out);
    const BadBlockList bad = BadBlocks(dut);
    PutBe32(main, 0, m_Magic[0]);
    PutLe32(main, kCountAt, bad.Count());
    for (uint32_t i = 0; i < bad.Count(); ++i) PutLe32(main, kEntriesAt + 4 * i, bad[i].bad_blk);
    PutBe32(main, kEntriesAt + 4 * bad.Count(), m_Magic[1]);

    const size_t covered = main.size() - 4;
    PutLe32(SpareArea(out), CrcAt(),
            ~Crc32::Update(0xFFFFFFFF, main.first(covered)) ^ GetBe32(main, covered));
  }
};

}  // namespace

BB_SCHEME(BBMgr_Skip_ZedoVuz, .id = 0x27, .name = "Skip ZedoVuz",
          .construct = ConstructScheme<BBMgr_Skip_ZedoVuz>)
