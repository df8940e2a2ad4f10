#include "bbm/Scheme.h"
#include "bbm/partition/ClampedAreaSkip.h"

namespace {

// Seven partitions, of which the last keeps room for the most bad blocks allowed.
class BBMgr_Skip_DovezurEri : public ClampedAreaSkip {
 public:
  using ClampedAreaSkip::ClampedAreaSkip;
  ~BBMgr_Skip_DovezurEri() override { dbgprintf("BBMgr_Skip_DovezurEri: dtor\n"); }

  uint32_t NumBlocksProgGet() override { return m_dev_blocks - m_max_bad_blocks; }

 private:
  static constexpr uint32_t m_PartStart[] = {0, 16, 144, 304, 368, 528, 912};

  std::span<const uint32_t> PartitionStarts() const override { return m_PartStart; }
};

}  // namespace

BB_SCHEME(BBMgr_Skip_DovezurEri, .id = 0x71, .name = "Skip DovezurEri II",
          .construct = ConstructScheme<BBMgr_Skip_DovezurEri>)
