#include <algorithm>

#include "bbm/DeviceChecks.h"
#include "bbm/Scheme.h"
#include "bbm/skip/BBMgr_Skip.h"

namespace {

// Plain skipping of only as many image blocks as the private area has.
class BBMgr_Skip_PRA : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BBMgr_Skip;
  ~BBMgr_Skip_PRA() override { dbgprintf("BBMgr_Skip_PRA: dtor\n"); }

  void Initialize() override {
    dbgprintf("BBMgr_Skip_PRA::Initialize ()\n");
    BBMgr_Skip::Initialize();
    RequireLargePages(m_spare_size);
    m_PrivateBlocks = SpecialFeature("Blocks of Private Area");
    if (uint64_t{m_PrivateBlocks} + m_max_bad_blocks > m_dev_blocks) {
      Raise(ERR_GENERAL, "the value of 'Blocks of Private Area' is over range!");
    }
    dbgprintf("Blocks of Private Area=#%d\n", m_PrivateBlocks);
  }

  uint32_t NumBlocksProgGet() override { return std::min(m_image_blocks, m_PrivateBlocks); }

 private:
  uint32_t m_PrivateBlocks = 0;
};

}  // namespace

BB_SCHEME(BBMgr_Skip_PrivateArea, .id = 0x6B, .name = "Skip Bad Blocks within PrivateArea",
          .construct = ConstructScheme<BBMgr_Skip_PRA>)
