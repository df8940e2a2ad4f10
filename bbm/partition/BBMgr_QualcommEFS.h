#pragma once

#include "bbm/partition/EfsSkip.h"

// The EFS layout as it stands, and the base of the schemes that only judge the bad blocks differently.
class BBMgr_QualcommEFS : public EfsSkip {
 public:
  using EfsSkip::EfsSkip;
  ~BBMgr_QualcommEFS() override;

  void Initialize() override;
};
