#include "bbm/skip/BBMgr_Skip.h"

#include <algorithm>

#include "bbm/Scheme.h"

BBMgr_Skip::~BBMgr_Skip() { dbgprintf("BBMgr_Skip: dtor\n"); }

uint32_t BBMgr_Skip::NumBlocksProgGet() { return std::min(m_image_blocks, m_dev_blocks - m_max_bad_blocks); }

PerDut<uint32_t> BBMgr_Skip::BlockNumTranslate(uint32_t logical, uint32_t start) {
  return SkipTranslate(logical, start);
}

BB_SCHEME(BBMgr_Skip, .id = 0x01, .name = "Skip Bad Blocks", .construct = ConstructScheme<BBMgr_Skip>)
