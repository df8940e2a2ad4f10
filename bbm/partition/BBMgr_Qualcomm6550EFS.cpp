#include "bbm/Scheme.h"
#include "bbm/partition/BBMgr_QualcommEFS.h"

namespace {

// The FS start may be bad.
class BBMgr_Qualcomm6550EFS : public BBMgr_QualcommEFS {
 public:
  using BBMgr_QualcommEFS::BBMgr_QualcommEFS;
  ~BBMgr_Qualcomm6550EFS() override { dbgprintf("BBMgr_Qualcomm6550EFS: dtor\n"); }

 private:
  bool Rejects(Dut dut) override { return PaddingTooSmallUpToFsStart(dut); }
};

}  // namespace

BB_SCHEME(BBMgr_Qualcomm6550EFS, .id = 0x3B, .name = "Qualcomm MSM6550 EFS style",
          .construct = ConstructScheme<BBMgr_Qualcomm6550EFS>)
