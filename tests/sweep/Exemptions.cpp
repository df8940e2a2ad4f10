#include "tests/sweep/Exemptions.h"

#include <algorithm>

namespace sweep {
namespace {

struct Exemption {
  uint32_t id;
  std::string_view variation;  // how its name starts
  std::string_view fault;      // a part of the line
};

constexpr uint32_t kAnyScheme = UINT32_MAX;
constexpr std::string_view kInBadBlock = "data went into a bad block";

// Each with its reason, and as narrow as that reason. A row whose job it always is to write into bad blocks,
// or to write a page twice, tells its rig so instead.
constexpr Exemption kExemptions[] = {
    // These say what a mark is, so that the factory's may be none.
    {kAnyScheme, "setting BB: mark mask", kInBadBlock},
    {kAnyScheme, "setting Bad Block Flag Type", kInBadBlock},
    {kAnyScheme, "setting Special BB flag", kInBadBlock},

    // ---- bbm/skip ----
    // The setting asks for bad blocks to be handled as good ones, and a program run maps as a read does.
    {0x8C, "setting BBM RB: Read Bad Blocks", kInBadBlock},

    // ---- bbm/partition ----

    // ---- bbm/replacement ----

    // ---- bbm/xsr ----

    // ---- bbm/images ----
    // The target looks for its table right above its highest good block, though that one be factory-bad.
    {0x7C, "", "page 4: data went into a bad block"},
    // The table block counts as bad, so its zeroed mark pages are zeroed once more.
    {0x7C, "setting Fill", "page 0: written twice"},
};

}  // namespace

bool IsExempt(uint32_t scheme_id, std::string_view variation, std::string_view fault) {
  return std::ranges::any_of(kExemptions, [&](const Exemption& exemption) {
    return (exemption.id == kAnyScheme || exemption.id == scheme_id) &&
           variation.starts_with(exemption.variation) &&
           fault.find(exemption.fault) != std::string_view::npos;
  });
}

}  // namespace sweep
