#include <algorithm>

#include "bbm/MarkOffsetSetting.h"
#include "bbm/Scheme.h"

namespace {

// Writes the image block for block, and takes no notice of bad blocks.
class BBMgr_None : public BadBlockMgr {
 public:
  BBMgr_None(const BB_SCHEME_PARAMS& params, uint32_t mark_offset) : BadBlockMgr(params, mark_offset) {
    m_bb_mark_offset = MarkOffsetFromSetting(m_page_size, /*moved_to=*/48);
  }
  ~BBMgr_None() override { dbgprintf("BBMgr_None: dtor\n"); }

  PerDut<uint32_t> BlockNumTranslate(uint32_t logical) override { return SameOnAllDuts(logical); }
  uint32_t NumBlocksProgGet() override { return std::min(m_image_blocks, m_dev_blocks); }
  uint32_t NumBlocksReadGet() override { return m_image_blocks; }
  bool BadBlocksReadNotify() override { return false; }
};

}  // namespace

BB_SCHEME(BBMgr_None, .id = 0x00, .name = "None", .construct = ConstructScheme<BBMgr_None>)
