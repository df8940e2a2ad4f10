#include "bbm/MarkOffsetSetting.h"
#include "bbm/Scheme.h"
#include "bbm/ZoneSkip.h"

namespace {

// Zone 0 carries logical blocks 0 to 1000, and every further zone the next 1000.
class BBMgr_1000_Logical_Block_Skip : public ZoneSkip {
 public:
  BBMgr_1000_Logical_Block_Skip(const BB_SCHEME_PARAMS& params, uint32_t mark_offset)
      : ZoneSkip(params, mark_offset, /*lead_blocks=*/1) {
    m_bb_mark_offset = MarkOffsetFromSetting(m_page_size, /*moved_to=*/53);
  }
  ~BBMgr_1000_Logical_Block_Skip() override { dbgprintf("BBMgr_1000_Logical_Block_Skip: dtor\n"); }

  bool BadBlocksReadNotify() override {
    return ZoneSkip::BadBlocksReadNotify() || CheckZones(m_ZoneCount, kMostBadPerZone);
  }

 private:
  static constexpr uint32_t kMostBadPerZone = 22;
};

}  // namespace

BB_SCHEME(BBMgr_1000_Logical_Block_Skip, .id = 0x15, .name = "1000 Logical Block Skip",
          .construct = ConstructScheme<BBMgr_1000_Logical_Block_Skip>)
