#include "bbm/Scheme.h"
#include "bbm/partition/PaddedZoneSkip.h"

namespace {

// Zones with padding. A block that the bad blocks push out of its zone has no place on that socket.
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
    return PlaceInside(ZoneAround(logical), logical);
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
