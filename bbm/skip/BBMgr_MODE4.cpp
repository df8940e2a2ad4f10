#include "bbm/Scheme.h"
#include "bbm/skip/SkipWithListBlock.h"

namespace {

using namespace std::string_view_literals;

// Lists bad blocks by their numbers.
class BBMgr_MODE4 : public SkipWithListBlock {
 public:
  using SkipWithListBlock::SkipWithListBlock;
  ~BBMgr_MODE4() override { dbgprintf("BBMgr_MODE4: dtor\n"); }

 private:
  ListFormat Layout() const override { return {.tag = "NAND128MMODE4\0"sv}; }
};

}  // namespace

BB_SCHEME(BBMgr_MODE4, .id = 0x35, .name = "Techsonic Mode4 style", .construct = ConstructScheme<BBMgr_MODE4>)
