#include "bbm/Scheme.h"
#include "bbm/skip/SkipWithListBlock.h"

namespace {

using namespace std::string_view_literals;

// Lists where each bad block starts, in units of 8192 main words.
class BBMgr_MODE3 : public SkipWithListBlock {
 public:
  using SkipWithListBlock::SkipWithListBlock;
  ~BBMgr_MODE3() override { dbgprintf("BBMgr_MODE3: dtor\n"); }

 private:
  ListFormat Layout() const override {
    return {.tag =
                "NAND\0"
                "512M\0"
                "MODE3"sv};
  }
  uint32_t Entry(uint32_t blk) const override { return FirstWordOf(blk) / 8192; }
};

}  // namespace

BB_SCHEME(BBMgr_Mode3, .id = 0x05, .name = "Techsonic Mode3 style", .construct = ConstructScheme<BBMgr_MODE3>)
