// The load-module header, which the loader expects at the very start of the module. Only the controller's
// build has it.
#include <cstddef>
#include <cstdint>

// Eight characters that name both the module and its main process.
#define MODULE_IDENTITY "NANDALG1"

// clang-format off
#define CONFIGURATION_TEXT                                        \
  "OSE_LM_IDENTITY=" MODULE_IDENTITY "\n"                         \
  "OSE_LM_STACK_SIZES=64,128,256,512,0x400,0x800,0x1000,0x2000\n" \
  "OSE_LM_SIGNAL_SIZES=8,16,32,64,128,0x100,0x400,0x1000\n"       \
  "OSE_LM_POOL_SIZE=0x8000\n"                                     \
  "OSE_LM_SUPERVISOR_MODE=YES\n"                                  \
  "OSE_LM_MAIN_NAME=" MODULE_IDENTITY "\n"                        \
  "OSE_LM_MAIN_STACK_SIZE=0x1000\n"                               \
  "OSE_LM_MAIN_PRIORITY=20\n"
// clang-format on

struct LoadModuleHeader {
  uint32_t magic = 0x2BAD4ADA;
  uint32_t text_capacity = sizeof(text);
  uint32_t text_length = sizeof(CONFIGURATION_TEXT) - 1;
  uint32_t reserved1[2] = {};
  const LoadModuleHeader* self;
  uint32_t reserved2[3] = {};
  char title[32] = "OSE load module";
  char text[0x1000] = CONFIGURATION_TEXT;
};

static_assert(sizeof(MODULE_IDENTITY) - 1 == 8);
static_assert(offsetof(LoadModuleHeader, self) == 20 && offsetof(LoadModuleHeader, title) == 36 &&
              offsetof(LoadModuleHeader, text) == 68 && sizeof(LoadModuleHeader) == 4164);

[[gnu::section("lm_configuration")]] extern constexpr LoadModuleHeader lm_header = {.self = &lm_header};
