#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"

// A multi-level cell takes one program per page, so a page that the target is to fill later must not be
// programmed with 0xFF. True for an image page that is erased, main and spare, during a plain program run;
// every other operation handles it as data.
inline bool WithholdBlankPage(ConstBytes data, uint32_t blk, uint32_t page) {
  if (CurrentOperation() != HOST_OP_PROGRAM || !IsErased(data)) return false;
  dbgprintf("Page Skip on Blk = %d, Page = %d\n", blk, page);
  return true;
}
