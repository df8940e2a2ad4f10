#include "bbm/Scheme.h"
#include "bbm/partition/FourAreaSkip.h"

namespace {

class BBMgr_LG_Skip : public FourAreaSkip {
 public:
  BBMgr_LG_Skip(const BB_SCHEME_PARAMS& params, uint32_t mark_offset)
      : FourAreaSkip(params, mark_offset, /*boundary=*/1280) {}
};

}  // namespace

BB_SCHEME(BBMgr_LG_Skip, .id = 0x25, .name = "Skip with 4 area", .construct = ConstructScheme<BBMgr_LG_Skip>)
