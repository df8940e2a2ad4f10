#pragma once

#include <cstdint>

#include "bbm/partition/AreaSkip.h"

// Block 0, blocks 1-13, and two large areas, which end in 3, 50 and 150 blocks of padding. A socket is failed
// when an area has more bad blocks than padding.
class FourAreaSkip : public AreaSkip {
 public:
  bool BadBlocksReadNotify() override;
  // A padding block has no place. A block that an area's bad blocks push out of it, on a socket that has
  // failed for them, is clamped onto the area's last block.
  PerDut<uint32_t> BlockNumTranslate(uint32_t logical) override;
  DutMask DutsWithoutPlace(uint32_t logical) override;

 protected:
  // The large areas meet at block `boundary`.
  FourAreaSkip(const BB_SCHEME_PARAMS& params, uint32_t mark_offset, uint32_t boundary);

 private:
  bool CheckAreas(Dut dut);

  const AreaTable m_areas;
};
