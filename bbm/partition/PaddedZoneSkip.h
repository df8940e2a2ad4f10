#pragma once

#include <cstdint>

#include "bbm/ZoneSkip.h"
#include "bbm/partition/AreaSkip.h"

// Every zone is an area: the image has a zone's spare blocks in it, as padding.
class PaddedZoneSkip : public AreaSkip {
 public:
  using AreaSkip::AreaSkip;

 protected:
  // Zone 0 carries one image block more than the others.
  static Area ZoneAround(uint32_t block) {
    const uint32_t first = block - block % kZoneBlocks;
    return {first, first + kZoneImageBlocks + (first == 0 ? 1 : 0), first + kZoneBlocks};
  }

  // Deselects the padding of zone 0, and of the further zones that lie wholly below `end`. Does not commit.
  static void DeselectZonePadding(uint32_t end) {
    ZoneAround(0).DeselectPadding();
    for (uint32_t zone = 1; zone < end / kZoneBlocks; ++zone) {
      ZoneAround(zone * kZoneBlocks).DeselectPadding();
    }
  }

  // Fails the socket when it has more bad blocks than all whole zones have spares. True: the host said stop.
  bool CheckBadBlockCount(Dut dut) {
    const uint32_t count = BadBlocks(dut).Count();
    if (count <= kZoneSpareBlocks * (m_dev_blocks / kZoneBlocks)) return false;
    return FailDut(dut, 1, "too many bad block, %d bad block in socket %d \n", count, SocketOf(dut));
  }
};
