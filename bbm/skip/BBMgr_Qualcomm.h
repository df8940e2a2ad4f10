#pragma once

#include "bbm/skip/BBMgr_Skip.h"

// Plain skipping, and the base of the schemes for Qualcomm targets.
class BBMgr_Qualcomm : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BBMgr_Skip;
  ~BBMgr_Qualcomm() override;
};
