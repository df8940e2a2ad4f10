#include "bbm/Scheme.h"
#include "bbm/skip/SkipWithListBlock.h"

namespace {

using namespace std::string_view_literals;

// Lists where each bad block starts, in units of 512 main words.
class BBMgr_MODE2 : public SkipWithListBlock {
 public:
  using SkipWithListBlock::SkipWithListBlock;
  ~BBMgr_MODE2() override { dbgprintf("BBMgr_MODE2: dtor\n"); }

 private:
  ListFormat Layout() const override {
    return {.tag =
                "NAND\0"
                "064M\0"
                "MODE2"sv};
  }
  uint32_t Entry(uint32_t blk) const override { return FirstWordOf(blk) / 512; }
};

}  // namespace

BB_SCHEME(BBMgr_Mode2, .id = 0x04, .name = "Techsonic Mode2 style", .construct = ConstructScheme<BBMgr_MODE2>)
