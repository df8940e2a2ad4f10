#include "bbm/DeviceChecks.h"
#include "bbm/Scheme.h"
#include "bbm/partition/AreaSkip.h"

namespace {

// Three parts on a device of 2048 blocks. Only the middle one may have bad blocks.
class BBMgr_VUR_Skip : public AreaSkip {
 public:
  using AreaSkip::AreaSkip;
  ~BBMgr_VUR_Skip() override { dbgprintf("BBMgr_VUR_Skip: dtor\n"); }

  void Initialize() override {
    AreaSkip::Initialize();
    RequireImageFitsDevice(m_image_blocks, m_dev_blocks);
    if (m_dev_blocks != kDeviceBlocks) {
      Raise(ERR_GENERAL, Format("This scheme needs a device of exactly %d blocks", kDeviceBlocks));
    }
  }

  bool BadBlocksReadNotify() override {
    bool stop = AreaSkip::BadBlocksReadNotify();
    for (const Dut dut : kAllDuts) stop |= CheckParts(dut);
    kPart2.DeselectPadding();
    Host().BlockSelCommit();
    return stop;
  }

  PerDut<uint32_t> BlockNumTranslate(uint32_t logical) override {
    if (logical < kPart2.first || logical >= kPart2.end) return SameOnAllDuts(logical);
    if (kPart2.IsPadding(logical)) return SameOnAllDuts(kNoBlock);
    return ForEachDut([&](Dut dut) { return kPart2.Place(logical, BadBlocks(dut)); });
  }

 private:
  static constexpr uint32_t kDeviceBlocks = 2048;
  static constexpr Area kPart2 = {.first = 21, .padding = 2020, .end = 2032};

  // True: the host said stop.
  bool CheckParts(Dut dut) {
    bool stop = false;
    for (const BB_LIST_ENTRY& entry : BadBlocks(dut)) {
      if (entry.bad_blk < kPart2.first) stop |= FailDut(dut, 0, "Bad Block in Part1 on DUT%d", dut + 1);
      if (entry.bad_blk >= kPart2.end) stop |= FailDut(dut, 0, "Bad Block in Part3 on DUT%d", dut + 1);
    }
    const uint32_t count = kPart2.CountOf(BadBlocks(dut));
    if (count > kPart2.end - kPart2.padding) {
      stop |=
          FailDut(dut, 0, "too many bad blocks in part2, there is %d bad blocks on DUT%d \n", count, dut + 1);
    }
    return stop;
  }
};

}  // namespace

BB_SCHEME(BBMgr_VUR_Skip, .id = 0x6E, .name = "VUR 2500 Series", .construct = ConstructScheme<BBMgr_VUR_Skip>)
