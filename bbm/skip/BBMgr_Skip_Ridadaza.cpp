#include "bbm/Scheme.h"
#include "bbm/skip/SkipWithProtectedArea.h"

namespace {

// Protects blocks 0 to 9.
class BBMgr_Skip_Ridadaza : public SkipWithProtectedArea {
 public:
  using SkipWithProtectedArea::SkipWithProtectedArea;
  ~BBMgr_Skip_Ridadaza() override { dbgprintf("BBMgr_Skip_Ridadaza: dtor\n"); }

  void Initialize() override {
    SkipWithProtectedArea::Initialize();
    m_ProtCount = kProtectedBlocks;
  }

 private:
  static constexpr uint32_t kProtectedBlocks = 10;

  const char* ClassName() const override { return "BBMgr_Skip_Ridadaza"; }
};

}  // namespace

BB_SCHEME(BBMgr_Skip_Ridadaza, .id = 0x58, .name = "Skip_Ridadaza",
          .construct = ConstructScheme<BBMgr_Skip_Ridadaza>)
