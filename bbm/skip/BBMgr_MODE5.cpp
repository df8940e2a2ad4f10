#include "bbm/Scheme.h"
#include "bbm/skip/SkipWithListBlock.h"

namespace {

using namespace std::string_view_literals;

// Lists bad blocks by their numbers, with a 16-bit count. The list takes the place of a short image's last
// block.
class BBMgr_MODE5 : public SkipWithListBlock {
 public:
  using SkipWithListBlock::SkipWithListBlock;
  ~BBMgr_MODE5() override { dbgprintf("BBMgr_MODE5: dtor\n"); }

  void Initialize() override {
    SkipWithListBlock::Initialize();
    const uint32_t last = NumBlocksProgGet() - 1;
    SelectBlock(last, true, BLOCK_LIST_PROGRAM);
    SelectBlock(last, true, BLOCK_LIST_ERASE);
    Host().BlockSelCommit();
  }

  uint32_t NumBlocksProgGet() override {
    return m_image_blocks < Capacity() ? m_image_blocks : SkipWithListBlock::NumBlocksProgGet();
  }

 private:
  ListFormat Layout() const override { return {.tag = "NAND002GMODE5\0"sv, .count_bytes = 2}; }
};

}  // namespace

BB_SCHEME(BBMgr_MODE5, .id = 0x48, .name = "Techsonic Mode5 style", .construct = ConstructScheme<BBMgr_MODE5>)
