#include "bbm/Scheme.h"
#include "bbm/skip/SkipWithMarks.h"

namespace {

// A block is bad when spare words 0, 1 and 5 are all marked. The two boot blocks must be good.
class BBMgr_EMP_SDKR2A : public SkipWithFixedMarks {
 public:
  using SkipWithFixedMarks::SkipWithFixedMarks;
  ~BBMgr_EMP_SDKR2A() override { dbgprintf("BBMgr_EMP_SDKR2A:\tdtor\n"); }

  bool BadBlocksReadNotify() override {
    if (SkipWithFixedMarks::BadBlocksReadNotify()) return true;
    bool stop = false;
    for (const Dut dut : kAllDuts) {
      const BadBlockList bad = BadBlocks(dut);
      if (bad.Contains(kMbbsBlock)) stop |= FailDut(dut, 0, "\tMBBS block of DUT%d\tis bad\n", dut + 1);
      if (bad.Contains(kIfbsBlock)) stop |= FailDut(dut, 0, "\tIFBS block of DUT%d\tis bad\n", dut + 1);
    }
    return stop;
  }

 private:
  static constexpr uint32_t kMbbsBlock = 0;
  static constexpr uint32_t kIfbsBlock = 1;
  static constexpr auto kMarks = LowByteMarks<6>({0, 1, 5});

  FixedMarks Marks() const override {
    return {kMarks, kMarks, "device\tdata width specified niether 16\tnor\t8!?"};
  }
};

}  // namespace

BB_SCHEME(BBMgr_EMP_SDKR2A, .id = 0x92, .name = "EMP File System for SDKR2A",
          .construct = ConstructScheme<BBMgr_EMP_SDKR2A>)
