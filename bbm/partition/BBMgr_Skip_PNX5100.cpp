#include "bbm/Scheme.h"
#include "bbm/partition/ClampedAreaSkip.h"

namespace {

constexpr uint32_t kSmallPage = 512;
constexpr uint32_t kLargePage = 2048;

struct Layout {
  uint32_t main_words;
  uint32_t blocks;
  uint32_t starts[7];
};

constexpr Layout kLayouts[] = {
    {kSmallPage, 1024, {0, 40, 64, 88, 320, 416, 512}},
    {kSmallPage, 2048, {0, 72, 128, 192, 512, 704, 896}},
    {kSmallPage, 4096, {0, 128, 256, 384, 1024, 1408, 1664}},
    {kSmallPage, 8192, {0, 192, 384, 1024, 1664, 2048, 2304}},
    {kSmallPage, 16384, {0, 640, 1024, 2048, 3072, 4096, 5120}},
    {kLargePage, 1024, {0, 24, 48, 128, 208, 256, 288}},
    {kLargePage, 2048, {0, 80, 182, 256, 384, 512, 640}},
};

// Seven partitions, whose bounds go by the device's page size and its number of blocks.
class BBMgr_Skip_PNX5100 : public ClampedAreaSkip {
 public:
  using ClampedAreaSkip::ClampedAreaSkip;
  ~BBMgr_Skip_PNX5100() override { dbgprintf("BBMgr_Skip_PNX5100: dtor\n"); }

 private:
  std::span<const uint32_t> PartitionStarts() const override {
    for (const Layout& layout : kLayouts) {
      if (layout.main_words == m_page_size && layout.blocks == m_dev_blocks) return layout.starts;
    }
    if (m_page_size == kSmallPage) Raise(ERR_GENERAL, "THIS SIZE is NOT supported, yet");
    if (m_page_size == kLargePage) Raise(ERR_GENERAL, "THIS LARGE PAGE SIZE is NOT supported, yet");
    Raise(ERR_GENERAL, "Other PAGE SIZE is NOT supported");
  }
};

}  // namespace

BB_SCHEME(BBMgr_Skip_PNX5100, .id = 0x9B, .name = "Skip PNX5100",
          .construct = ConstructScheme<BBMgr_Skip_PNX5100>)
