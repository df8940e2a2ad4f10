#include "bbm/ZoneSkip.h"

#include <algorithm>

void ZoneSkip::Initialize() {
  if (m_ZoneCount == 0) {
    Raise(ERR_GENERAL, "Device does not contain the correct number of blocks for this method");
  }
  BadBlockMgr::Initialize();
}

uint32_t ZoneSkip::NumBlocksProgGet() {
  return std::min(m_image_blocks, m_dev_blocks - kZoneSpareBlocks * m_ZoneCount + m_lead_blocks);
}

uint32_t ZoneSkip::ZoneOf(uint32_t logical) const {
  return logical < m_lead_blocks ? 0 : (logical - m_lead_blocks) / kZoneImageBlocks;
}

PerDut<uint32_t> ZoneSkip::BlockNumTranslate(uint32_t logical) {
  const uint32_t zone = ZoneOf(logical);
  const uint32_t position = zone == 0 ? logical : logical - m_lead_blocks + kZoneSpareBlocks * zone;
  return BlockNumTranslate_Skip(position, zone * kZoneBlocks);
}

bool ZoneSkip::CheckZones(uint32_t zones, uint32_t most_bad) {
  bool stop = false;
  for (const Dut dut : kAllDuts) {
    for (uint32_t zone = 0; zone < zones; ++zone) {
      const uint32_t count = BadBlocks(dut).CountIn(zone * kZoneBlocks, (zone + 1) * kZoneBlocks);
      if (count <= most_bad) continue;
      stop |= FailDut(dut, 1, "Too many bad blocks in DUT%d (Zone %d: %d blks)", dut + 1, zone, count);
      break;
    }
  }
  return stop;
}
