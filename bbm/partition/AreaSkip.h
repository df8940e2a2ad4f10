#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"
#include "bbm/partition/AreaTable.h"

// The base of the schemes that skip inside the areas of an image as large as the device. They differ in their
// areas, and in what becomes of padding. A block that bad blocks push out of its area has no place on that
// socket.
class AreaSkip : public BadBlockMgr {
 public:
  using BadBlockMgr::BadBlockMgr;

  uint32_t NumBlocksProgGet() override { return m_dev_blocks; }
  uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }

 protected:
  static void LogPaddingTranslated(uint32_t logical) {
    Log("A bad block (unused) padding sector is being translated. %d \n", logical);
  }

  // Fails the socket once more, in the target's words, when its block 0 is bad. True: the host said stop.
  bool CheckBlock0(Dut dut);
  // Area::PlaceInside on every DUT.
  PerDut<uint32_t> PlaceInside(const Area& area, uint32_t logical) {
    return ForEachDut([&](Dut dut) { return area.PlaceInside(logical, BadBlocks(dut)); });
  }
  // The DUTs on which the bad blocks push `logical` out of `area`.
  DutMask PushedOut(const Area& area, uint32_t logical) {
    return area.PushedOut(logical, [this](Dut dut) { return BadBlocks(dut); });
  }
};
