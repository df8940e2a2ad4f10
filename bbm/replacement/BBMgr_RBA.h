#pragma once

#include "bbm/replacement/RbaWithMap.h"

// Replaces every bad block from the RBA, and writes the map into both of its first two blocks. A bad map
// block is replaced like any other; a socket on which both are bad fails.
class BBMgrRBA : public RbaWithMap {
 public:
  using RbaWithMap::RbaWithMap;
  ~BBMgrRBA() override { dbgprintf("BBMgrRBA: dtor\n"); }

 protected:
  uint32_t MapBlocks() const override { return 2; }
  bool BMPBufferGenerate(Dut dut) override;
  // Fills in a map page, which arrives erased.
  virtual void ComposeMap(Bytes page, BadBlockList bad) const;
};
