#include "bbm/Scheme.h"
#include "bbm/partition/EfsSkip.h"

namespace {

// The gap is skipped on into the padding, as far as that goes, so that an erase through the scheme and a read
// cover the padding too. The FS start may be bad.
class BBMgr_QualcommSkipEFS : public EfsSkip {
 public:
  using EfsSkip::EfsSkip;
  ~BBMgr_QualcommSkipEFS() override { dbgprintf("BBMgr_QualcommSkipEFS: dtor\n"); }

  void Initialize() override { InitializeLayout(); }

 private:
  bool Rejects(Dut dut) override { return PaddingTooSmallUpToFsStart(dut); }

  uint32_t PlaceGapBlock(uint32_t logical, BadBlockList bad) const override {
    const uint32_t phys = bad.Skip(logical);
    return phys < m_DeviceFSStartBlk ? phys : kNoBlock;
  }
};

}  // namespace

BB_SCHEME(BBMgr_QualcommSkipEFS, .id = 0x2B, .name = "Qualcomm MSM EFS Skip",
          .construct = ConstructScheme<BBMgr_QualcommSkipEFS>)
