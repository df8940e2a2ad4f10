#include "bbm/Scheme.h"
#include "bbm/partition/PaddedZoneSkip.h"

namespace {

// Zones with padding. A socket is failed when one of its image blocks turns out to have no room.
class BBMgr_RAZURI1 : public PaddedZoneSkip {
 public:
  using PaddedZoneSkip::PaddedZoneSkip;

  bool BadBlocksReadNotify() override {
    SetSetcotFlag();
    if (PaddedZoneSkip::BadBlocksReadNotify()) return true;
    bool stop = false;
    for (const Dut dut : kAllDuts) {
      stop |= CheckBlock0(dut);
      stop |= CheckBadBlockCount(dut);
    }
    return stop;
  }

  PerDut<uint32_t> BlockNumTranslate(uint32_t logical) override {
    const Area zone = ZoneAround(logical);
    return ForEachDut([&](Dut dut) {
      return zone.IsPadding(logical) ? zone.Place(logical, BadBlocks(dut))
                                     : PlaceOrFailDut(zone, logical, dut);
    });
  }

 private:
  void SetSetcotFlag() {
    DeselectZonePadding(m_dev_blocks);
    Host().BlockSelCommit();
  }
};

}  // namespace

BB_SCHEME(BBMgr_RAZURI1, .id = 0x2A, .name = "SKIP CUSTOMER TYPE1",
          .construct = ConstructScheme<BBMgr_RAZURI1>)
