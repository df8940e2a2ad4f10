#include "bbm/Scheme.h"
#include "bbm/partition/FourAreaSkip.h"

namespace {

class BBMgr_VEVA_DSW : public FourAreaSkip {
 public:
  BBMgr_VEVA_DSW(const BB_SCHEME_PARAMS& params, uint32_t mark_offset)
      : FourAreaSkip(params, mark_offset, /*boundary=*/1664) {}
};

}  // namespace

BB_SCHEME(BBMgr_VEVA_DSW, .id = 0x1F, .name = "VEVA_DSW", .construct = ConstructScheme<BBMgr_VEVA_DSW>)
