#include "bbm/Scheme.h"
#include "bbm/images/VoicemateScheme.h"

namespace {

constexpr uint32_t kGroupSizes[] = {1, 2, 2, 2, 2, 2, 2, 2, 4, 4};
constexpr uint32_t kAddressTables[] = {80, 84};
constexpr VoicemateLayout kLayout = {.group_sizes = kGroupSizes,
                                     .area_starts = {129, 385, 449},
                                     .tail_blocks = 0,
                                     .address_tables = kAddressTables};

// Four or five languages at the end of the device, and a block of its own for the management page.
class BBMgr_Voicemate2_1 : public VoicemateScheme {
 public:
  using VoicemateScheme::VoicemateScheme;
  ~BBMgr_Voicemate2_1() override { dbgprintf("BBMgr_Voicemate2_1: dtor\n"); }

  void Initialize() override {
    const uint32_t languages = SFValueGetPrivate("Voicemate2 - language cnt");
    if (languages != 4 && languages != kMaxLanguages) {
      Raise(ERR_GENERAL, "Parameter out of range: Voicemate2 - language cnt ");
    }
    InitializeLayout(kLayout, languages);
  }
};

}  // namespace

BB_SCHEME(BBMgr_Voicemate2_1_27, .id = 0x41, .name = "Voicemate2",
          .construct = ConstructScheme<BBMgr_Voicemate2_1>)
