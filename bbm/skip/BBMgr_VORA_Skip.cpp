#include "bbm/Scheme.h"
#include "bbm/skip/BBMgr_Skip.h"

namespace {

// Plain skipping on devices whose first 12 blocks are good.
class BBMgr_VORA_Skip : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BBMgr_Skip;
  ~BBMgr_VORA_Skip() override { dbgprintf("BBMgr_VORA_Skip: dtor\n"); }

  bool BadBlocksReadNotify() override {
    const bool stop = BBMgr_Skip::BadBlocksReadNotify();
    SetRegions();
    return stop;
  }

 private:
  static constexpr uint32_t kGoodBlocks = 12;

  void SetRegions() {
    for (const Dut dut : kAllDuts) {
      if (BadBlocks(dut).CountIn(0, kGoodBlocks) == 0) continue;
      if (FailDut(dut, 1, "Too many bad blocks found in the first 12 Blocks on the Socket %d\n",
                  SocketOf(dut))) {
        Raise(ERR_GENERAL, "Failing device");
      }
    }
  }
};

}  // namespace

BB_SCHEME(BBMgr_VORA_Skip, .id = 0x49, .name = "VORA Skip Bad Blocks",
          .construct = ConstructScheme<BBMgr_VORA_Skip>)
