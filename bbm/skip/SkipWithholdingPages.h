#pragma once

#include "bbm/skip/BBMgr_Skip.h"

// Plain skipping for multi-level-cell devices, on which some pages of the image must stay erased. They are
// neither programmed nor verified, but they are read.
class SkipWithholdingPages : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BBMgr_Skip;

  PageData PageDataGet(uint32_t blk, uint32_t page, ImagePageInfo& info) override {
    const ConstBytes data = ImagePage(blk, page, info);
    return Withholds(data, blk, page) ? PageData::None() : PageData::Gang(data);
  }

 protected:
  virtual bool Withholds(ConstBytes data, uint32_t blk, uint32_t page) const = 0;
};
