#include "bbm/Scheme.h"
#include "bbm/xsr/PiaScheme.h"

namespace xsr {
namespace {

constexpr PageRule kDoubledPages[] = {
    {0, 0, Doubled(kULockPCH)},   //
    {0, {2, 7}, Doubled(kUBMP)},  //
    {0, From(8), kSharedBlank},   //
    {2, kAll, kSharedBlank},      //
    {3, 0, Doubled(kLockPCHD)},   //
    {3, 1, Doubled(kParti)},      //
    {3, {2, 7}, Doubled(kLBMP)},  //
    {3, From(8), kSharedBlank},
};

constexpr PageRule kLargePages[] = {
    {0, 0, Pairs(kULockPCH)},          //
    {0, 1, Pairs(kUBMP, kUBMPNext)},   //
    {2, kAll, kSharedBlank},           //
    {3, 0, Pairs(kLockPCHD, kParti)},  //
    {3, 1, Pairs(kLBMP, kLBMPNext)},
};

// Only on small pages of an 8-bit bus are the locked area's pages in the lower of its two blocks.
constexpr Design kDesign = {
    .special = {.low = 2, .high = 2},
    .plans = {.small_x8 = kPiaWholePages, .small_x16 = kDoubledPages, .words_1024 = kLargePages},
    .dialect = {.partition_version = 0x00011100, .locked_map = {.age = 0}},
};

// Two PCB blocks for each area. All four logical ones lie on the device in ascending order.
class BBMgr_GBBM2_1 : public PiaScheme {
 public:
  BBMgr_GBBM2_1(const BB_SCHEME_PARAMS& params, uint32_t mark) : PiaScheme(params, mark, kDesign) {
    dbgprintf("BBMgr_GBBM2_1::ctor\n");
  }
  ~BBMgr_GBBM2_1() override { dbgprintf("BBMgr_GBBM2_1: dtor\n"); }

 private:
  uint32_t SpecialBlock(BadBlockList bad, uint32_t k) const override {
    if (k < kDesign.special.low) return m_reservoir.UnlockedPcbBlock(bad, k);
    return m_reservoir.LockedPcbBlock(bad, kDesign.special.Count() - 1 - k);
  }

  // Even when that block is bad.
  uint32_t LockedAltPcb(BadBlockList) const override { return m_reservoir.End() - 2; }
};

}  // namespace
}  // namespace xsr

BB_SCHEME(BBMgr_GBBM2_1, .id = 0x40, .name = "Samsung GBBM2_1",
          .construct = ConstructScheme<xsr::BBMgr_GBBM2_1>)
