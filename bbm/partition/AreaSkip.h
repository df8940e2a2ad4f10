#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"
#include "bbm/partition/AreaTable.h"

// The base of the schemes that skip inside the areas of an image as large as the device. They differ in their
// areas, and in what becomes of padding and of a block that is pushed out of its area.
class AreaSkip : public BadBlockMgr {
 public:
  using BadBlockMgr::BadBlockMgr;

  uint32_t NumBlocksProgGet() override { return m_dev_blocks; }
  uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }

 protected:
  static constexpr char kAreaOverflow[] = "too many bad block";
  static constexpr char kPaddingTranslated[] = "A bad block (unused) padding sector is being translated.";

  static void LogPaddingTranslated(uint32_t logical) { Log("%s %d \n", kPaddingTranslated, logical); }
  // Whether a block without a place is an error now. An erase through the scheme also asks for blocks that
  // are only selected for the sake of the physical block of their number, and passes over them.
  static bool NeedsPlace(uint32_t logical) {
    return IsSelected(logical) || CurrentOperation() == HOST_OP_READ;
  }

  // Fails the socket once more, in the target's words, when its block 0 is bad. True: the host said stop.
  bool CheckBlock0(Dut dut);
  // Area::Place. Fails the socket when the block leaves the area, and raises ERR_BLOCK_MAP when the host then
  // says stop.
  uint32_t PlaceOrFailDut(const Area& area, uint32_t logical, Dut dut, Where where = Where::current());
};
