#include "bbm/Scheme.h"
#include "bbm/images/VoicemateScheme.h"

namespace {

constexpr uint32_t kGroupSizes[] = {2, 2, 2, 2, 2, 2, 2, 3};
constexpr uint32_t kAddressTables[] = {79};
constexpr VoicemateLayout kLayout = {.group_sizes = kGroupSizes,
                                     .area_starts = {193, 449, 513},
                                     .tail_blocks = 330,
                                     .address_tables = kAddressTables};

// Three languages and a tail behind them. The management page shares the first pair.
class BBMgr_Voicemate2 : public VoicemateScheme {
 public:
  using VoicemateScheme::VoicemateScheme;
  ~BBMgr_Voicemate2() override { dbgprintf("BBMgr_Voicemate2: dtor\n"); }

  void Initialize() override { InitializeLayout(kLayout, /*languages=*/3); }
};

}  // namespace

BB_SCHEME(BBMgr_Voicemate2, .id = 0x33, .name = "Voicemate2", .construct = ConstructScheme<BBMgr_Voicemate2>)
