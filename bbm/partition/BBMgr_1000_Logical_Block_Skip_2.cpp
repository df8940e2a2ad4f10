#include "bbm/Scheme.h"
#include "bbm/ZoneSkip.h"

namespace {

// Every zone carries 1000 logical blocks.
class BBMgr_2_1000_LogBlock_Skip : public ZoneSkip {
 public:
  BBMgr_2_1000_LogBlock_Skip(const BB_SCHEME_PARAMS& params, uint32_t mark_offset)
      : ZoneSkip(params, mark_offset, /*lead_blocks=*/0) {}
  ~BBMgr_2_1000_LogBlock_Skip() override { dbgprintf("BBMgr_2_1000_LogBlock_Skip: dtor\n"); }

  // A zone that overflows would overwrite the next one's first blocks. The image's last zone has no next.
  bool BadBlocksReadNotify() override {
    const uint32_t last_zone = NumBlocksProgGet() == 0 ? 0 : ZoneOf(NumBlocksProgGet() - 1);
    return ZoneSkip::BadBlocksReadNotify() || CheckZones(last_zone, kZoneSpareBlocks);
  }
};

}  // namespace

BB_SCHEME(BBMgr_1000_Logical_Block_Skip_2, .id = 0x36, .name = "1000 Logical Block Skip 2.0",
          .construct = ConstructScheme<BBMgr_2_1000_LogBlock_Skip>)
