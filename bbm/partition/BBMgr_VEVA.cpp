#include "bbm/Scheme.h"
#include "bbm/partition/FourAreaSkip.h"

namespace {

class BBMgr_VEVA : public FourAreaSkip {
 public:
  BBMgr_VEVA(const BB_SCHEME_PARAMS& params, uint32_t mark_offset)
      : FourAreaSkip(params, mark_offset, /*boundary=*/1536) {}
};

}  // namespace

BB_SCHEME(BBMgr_VEVA, .id = 0x23, .name = "VEVA", .construct = ConstructScheme<BBMgr_VEVA>)
