#include "bbm/Scheme.h"
#include "bbm/skip/SkipWithMarks.h"

namespace {

// Marks from the settings, within the first 32 spare words.
class BBMgr_Skip_BBMark : public SkipWithMarkSettings {
 public:
  using SkipWithMarkSettings::SkipWithMarkSettings;
  ~BBMgr_Skip_BBMark() override { dbgprintf("BBMgr_Skip_BBMark: dtor\n"); }

  void Initialize() override {
    constexpr uint32_t kTableEntries = 32;
    SkipWithMarkSettings::Initialize();
    const MarkSettings settings = BuildMarkTable(kTableEntries);
    if (m_dev_width == 16 && settings.masks > kHighByte) {
      Raise(ERR_GENERAL, "'Bad Block Mark Masks' must be 0, 1 or 2");
    }
  }
};

}  // namespace

BB_SCHEME(BBMgr_Skip_BBMark, .id = 0x3C, .name = "Skip with Specail Bad Block Mark",
          .construct = ConstructScheme<BBMgr_Skip_BBMark>)
