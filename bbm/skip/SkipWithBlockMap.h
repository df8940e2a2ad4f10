#pragma once

#include "bbm/DutBlockMap.h"
#include "bbm/skip/SkipWithOwnPages.h"

// Plain skipping for a target that does not scan, but finds the whole block map on the device.
class SkipWithBlockMap : public SkipWithOwnPages {
 public:
  using SkipWithOwnPages::SkipWithOwnPages;

  // Block 0 alone is the required good area, whatever the settings say.
  void Initialize() override;

 protected:
  // Maps the first `count` logical blocks of a DUT. Those that skipping takes to block `end` or beyond get
  // kNoBlock, and their number is returned. Each of them after the first `tolerated` fails the socket; if the
  // host then says stop, this raises ERR_BLOCK_MAP.
  uint32_t MapTableGenerate(Dut dut, uint32_t count, uint32_t end, uint32_t tolerated);
  // Fails a socket that has no place for its map. True: the host said stop.
  static bool FailMapBlocks(Dut dut);

  DutBlockMap m_pMapTable;
};
