#include "bbm/Scheme.h"
#include "bbm/partition/ClampedAreaSkip.h"

namespace {

class BBMgr_Skip_Zurevo : public ClampedAreaSkip {
 public:
  using ClampedAreaSkip::ClampedAreaSkip;
  ~BBMgr_Skip_Zurevo() override { dbgprintf("BBMgr_Skip_Zurevo: dtor\n"); }

 private:
  static constexpr uint32_t m_PartStart[] = {0, 128, 1088};

  std::span<const uint32_t> PartitionStarts() const override { return m_PartStart; }
};

}  // namespace

BB_SCHEME(BBMgr_Skip_Zurevo, .id = 0x87, .name = "Skip Zurevo",
          .construct = ConstructScheme<BBMgr_Skip_Zurevo>)
