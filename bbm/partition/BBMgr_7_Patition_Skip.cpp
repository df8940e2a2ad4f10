#include "bbm/Scheme.h"
#include "bbm/partition/AreaSkip.h"

namespace {

// Seven areas with padding, and no limit on the bad blocks of each: a block that they push out of its area
// has no place on that socket.
class BBMgr_7Partition_Skip : public AreaSkip {
 public:
  using AreaSkip::AreaSkip;

  bool BadBlocksReadNotify() override {
    m_areas.SetSetcotFlag();
    if (AreaSkip::BadBlocksReadNotify()) return true;
    bool stop = false;
    for (const Dut dut : kAllDuts) stop |= CheckBlock0(dut);
    return stop;
  }

  PerDut<uint32_t> BlockNumTranslate(uint32_t logical) override {
    if (!m_areas.IsPadding(logical)) return PlaceInside(m_areas.Of(logical), logical);
    LogPaddingTranslated(logical);
    return SameOnAllDuts(logical);
  }

 private:
  const AreaTable m_areas = {
      {0, 11, 16},
      {16, 19, 24},
      {24, 43, 44},
      {44, 63, 64},
      {64, 1467, 1472},
      {1472, 1649, 1664},
      {1664, m_dev_blocks - 50, m_dev_blocks},
  };
};

}  // namespace

BB_SCHEME(BBMgr_7_Patition_Skip, .id = 0x55, .name = "7 partition skip",
          .construct = ConstructScheme<BBMgr_7Partition_Skip>)
