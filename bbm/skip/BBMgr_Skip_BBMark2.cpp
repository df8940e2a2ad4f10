#include "bbm/Scheme.h"
#include "bbm/skip/SkipWithMarks.h"
#include "include/FpgaRegisters.h"

namespace {

// Marks from the settings, anywhere in the spare area, and a pause before every page.
class BBMgr_Skip_BBMark2 : public SkipWithMarkSettings {
 public:
  using SkipWithMarkSettings::SkipWithMarkSettings;
  ~BBMgr_Skip_BBMark2() override { dbgprintf("BBMgr_Skip_BBMark2: dtor\n"); }

  void Initialize() override {
    SkipWithMarkSettings::Initialize();
    const MarkSettings settings = BuildMarkTable(m_spare_size);
    dbgprintf("spare size = %d, word = %d, bbmark = %d\n", m_spare_size, m_dev_word_size, settings.offset);
  }

  PageData PageDataGet(uint32_t blk, uint32_t page, ImagePageInfo& info) override {
    if (blk >= NumBlocksProgGet() || page >= m_pages_per_block) Raise(ERR_BLOCK_MAP);
    const PageData data = SkipWithMarkSettings::PageDataGet(blk, page, info);
    const auto version = static_cast<uint16_t>(platform::Read32(Host().RegAddrGet(fpga::kVersion)));
    os::delay(version == fpga::kVersionAccelerated ? kAcceleratedPauseMS : kPauseMS);
    return data;
  }

 private:
  static constexpr uint32_t kAcceleratedPauseMS = 1;
  static constexpr uint32_t kPauseMS = 6;
};

}  // namespace

BB_SCHEME(BBMgr_Skip_BBMark2, .id = 0x90, .name = "Skip with Specail Bad Block Mark2",
          .construct = ConstructScheme<BBMgr_Skip_BBMark2>)
