#include "bbm/DeviceChecks.h"
#include "bbm/Scheme.h"
#include "bbm/skip/SkipWithProtectedArea.h"

namespace {

// Protects the required good block area.
class BBMgr_Skip_RGB : public SkipWithProtectedArea {
 public:
  using SkipWithProtectedArea::SkipWithProtectedArea;
  ~BBMgr_Skip_RGB() override { dbgprintf("BBMgr_Skip_RGB: dtor\n"); }

  void Initialize() override {
    SkipWithProtectedArea::Initialize();
    m_ProtStart = SpecialFeature(m_spec_func_needed_good_blk_start);
    m_ProtCount = SpecialFeature(m_spec_func_needed_good_blk_size);
    dbgprintf("RequiredGood Block start=#%d, Number of Required good block=#%d\n", m_ProtStart, m_ProtCount);
  }

 private:
  const char* ClassName() const override { return "BBMgr_Skip_RGB"; }
};

}  // namespace

BB_SCHEME(BBMgr_Skip_RGB, .id = 0x5E, .name = "Skip with Required Good Blocks",
          .construct = ConstructScheme<BBMgr_Skip_RGB>)
