#include "bbm/Scheme.h"
#include "bbm/partition/AreaSkip.h"

namespace {

// Seven areas with padding. A socket is failed only when one of its blocks turns out to have no room.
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
    return ForEachDut([&](Dut dut) {
      if (!m_areas.IsPadding(logical)) return PlaceOrFailDut(m_areas.Of(logical), logical, dut);
      LogPaddingTranslated(logical);
      return logical;
    });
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
