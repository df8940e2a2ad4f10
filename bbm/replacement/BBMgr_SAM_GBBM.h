#pragma once

#include "bbm/replacement/BBMgr_RBA.h"

// BBMgrRBA with the user area at block 0 and a little-endian map. The second map block stays erased.
class BBMgr_Sam_GBBM : public BBMgrRBA {
 public:
  using BBMgrRBA::BBMgrRBA;
  ~BBMgr_Sam_GBBM() override { dbgprintf("BBMgr_Sam_GBBM: dtor\n"); }

 protected:
  void ReadLayout() override;
  uint32_t MapCopies() const override { return 1; }
  void ComposeMap(Bytes page, BadBlockList bad) const override;
};
