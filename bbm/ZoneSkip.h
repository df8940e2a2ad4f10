// Devices that the target cuts into zones, and skipping that starts afresh in each zone.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"

inline constexpr uint32_t kZoneBlocks = 1024;
inline constexpr uint32_t kZoneImageBlocks = 1000;
inline constexpr uint32_t kZoneSpareBlocks = kZoneBlocks - kZoneImageBlocks;

// Deals the image out to the zones, 1000 blocks to each, without gaps in the logical numbers.
class ZoneSkip : public BadBlockMgr {
 public:
  // Raises ERR_GENERAL for a device without a whole zone.
  void Initialize() override;
  // A block that the bad blocks push past the device's end has no place on that DUT.
  PerDut<uint32_t> BlockNumTranslate(uint32_t logical) override;
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }

 protected:
  // Zone 0 carries `lead_blocks` more than the others.
  ZoneSkip(const BB_SCHEME_PARAMS& params, uint32_t mark_offset, uint32_t lead_blocks)
      : BadBlockMgr(params, mark_offset), m_lead_blocks(lead_blocks) {}

  uint32_t ZoneOf(uint32_t logical) const;
  // Fails each socket that has more than `most_bad` bad blocks in one of the first `zones` zones. True: the
  // host said stop.
  bool CheckZones(uint32_t zones, uint32_t most_bad);

  const uint32_t m_ZoneCount = m_dev_blocks / kZoneBlocks;  // whole zones

 private:
  const uint32_t m_lead_blocks;
};
