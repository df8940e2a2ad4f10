#include "bbm/Scheme.h"
#include "bbm/skip/BBMgr_Skip.h"

namespace {

// Plain skipping for a target that reverses each 32-bit word, which takes the mark from spare word 5 to 6.
class BBMgr_Skip_DWSwap : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BBMgr_Skip;
  ~BBMgr_Skip_DWSwap() override { dbgprintf("BBMgr_Skip_DWSwap: dtor\n"); }
};

constexpr uint32_t kMarkOffset = 6;

}  // namespace

BB_SCHEME(BBMgr_Skip_DWSwap, .id = 0x2C, .name = "Skip DWORD Swap",
          .construct = ConstructScheme<BBMgr_Skip_DWSwap, kMarkOffset>)
