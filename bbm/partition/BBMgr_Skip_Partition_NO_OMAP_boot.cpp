#include "bbm/Scheme.h"
#include "bbm/partition/PagePartitionSkip.h"

namespace {

// Up to sixteen partitions, each with its own part of the image.
class BBMgr_SkipMPF_No_OMAP : public PagePartitionSkip {
 public:
  using PagePartitionSkip::PagePartitionSkip;
  ~BBMgr_SkipMPF_No_OMAP() override { dbgprintf("BBMgr_SkipMPF_No_OMAP: dtor\n"); }
};

}  // namespace

BB_SCHEME(BBMgr_Skip_Partition_NO_OMAP_boot, .id = 0x95, .name = "Skip with Partition style",
          .construct = ConstructScheme<BBMgr_SkipMPF_No_OMAP>)
