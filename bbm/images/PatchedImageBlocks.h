// Image blocks that hold block numbers or addresses, and so differ from socket to socket. They live in the
// host's work buffer, which must have room for five times their size: as read, and once for each DUT.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"

class PatchedImageBlocks {
 public:
  // Starts without blocks. Of each block the first `pages` pages are kept. Raises ERR_GENERAL when the host
  // has no work buffer.
  void Open(uint32_t page_bytes, uint32_t pages);
  // Reads the block at `image_offset`, and returns its index: 0, 1, and so on. What the image lacks counts as
  // erased.
  uint32_t Add(uint64_t image_offset);
  // Makes every DUT's copies equal to the image again.
  void Refresh();

  ConstBytes AsRead(uint32_t index) const { return Slot(index, 0); }
  Bytes Copy(uint32_t index, Dut dut) { return Slot(index, 1 + dut); }
  Bytes Page(uint32_t index, Dut dut, uint32_t page) {
    return Slice(Copy(index, dut), size_t{page} * m_page_bytes, m_page_bytes);
  }
  // The answer to PageDataGet: each DUT gets the page from its own copy.
  BadBlockMgr::PageData Serve(uint32_t index, uint32_t page);

 private:
  Bytes Slot(uint32_t index, uint32_t version) const;

  uint8_t* m_pImageBuf = nullptr;
  uint32_t m_page_bytes = 0;
  uint32_t m_slot_bytes = 0;
  uint32_t m_blocks = 0;
};
