#include "bbm/BootBlockCheck.h"
#include "bbm/Scheme.h"
#include "bbm/skip/SkipWithMarks.h"

namespace {

// A block is bad when the low bytes of spare words 0, 1 and 5 are all marked. The two boot blocks must be
// good.
class BBMgr_EMP_SDKR2A : public SkipWithMarks {
 public:
  using SkipWithMarks::SkipWithMarks;
  ~BBMgr_EMP_SDKR2A() override { dbgprintf("BBMgr_EMP_SDKR2A:\tdtor\n"); }

  void Initialize() override {
    SkipWithMarks::Initialize();
    RequireKnownBusWidth(m_dev_word_size, "device\tdata width specified niether 16\tnor\t8!?");
    m_marks = MarksAt({0, 1, 5}, BBMARK_LOW_AND);
  }

  bool BadBlocksReadNotify() override {
    if (SkipWithMarks::BadBlocksReadNotify()) return true;
    bool stop = false;
    for (const Dut dut : kAllDuts) stop |= FailForBadBootBlocks(dut, BadBlocks(dut));
    return stop;
  }
};

}  // namespace

BB_SCHEME(BBMgr_EMP_SDKR2A, .id = 0x92, .name = "EMP File System for SDKR2A",
          .construct = ConstructScheme<BBMgr_EMP_SDKR2A>)
