#include "bbm/Scheme.h"
#include "bbm/partition/BBMgr_QualcommEFS.h"

namespace {

// The padding must suffice for all bad blocks, wherever they lie. The FS start may be bad.
class BBMgr_Qualcomm6280EFS : public BBMgr_QualcommEFS {
 public:
  using BBMgr_QualcommEFS::BBMgr_QualcommEFS;
  ~BBMgr_Qualcomm6280EFS() override { dbgprintf("BBMgr_Qualcomm6280EFS: dtor\n"); }

 private:
  bool Rejects(Dut dut) override { return PaddingTooSmallForAll(dut); }
};

}  // namespace

BB_SCHEME(BBMgr_Qualcomm6280EFS, .id = 0x38, .name = "Qualcomm MSM6280 EFS style",
          .construct = ConstructScheme<BBMgr_Qualcomm6280EFS>)
