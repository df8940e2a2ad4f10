#pragma once

#include <cstdint>

#include "bbm/xsr/PiaScheme.h"

namespace xsr {

// GBBM v2.2, whose six special blocks are two reserved ones and two PCB blocks for each area.
class Gbbm22Scheme : public PiaScheme {
 protected:
  using PiaScheme::PiaScheme;

  void CalculateReplacementBlks(Dut dut) override;
};

// GBBM v2.2 for RFS 1.2.1: a read covers the special blocks, and large pages have a four-byte code.
class Rfs121Scheme : public Gbbm22Scheme {
 public:
  static constexpr PagePlans kPlans = {kGbbm22WholePages, kGbbm22DoubledPages, kGbbm22LargePages,
                                       kGbbm22LargePages};

  uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }

 protected:
  using Gbbm22Scheme::Gbbm22Scheme;

  void PutSpares(const SectorSet& sectors, PageForm form) const override;
};

}  // namespace xsr
