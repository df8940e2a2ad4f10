#pragma once

#include <array>
#include <cstdint>

#include "bbm/xsr/Gbbm22Scheme.h"

namespace xsr {

// GBBM v2.2 for the SMD image format: a counted partition list, maps of two sectors on large pages, and on
// pages of 2048 words an EPIA record in both unlocked PCB blocks.
class SmdScheme : public Gbbm22Scheme {
 protected:
  SmdScheme(const BB_SCHEME_PARAMS& params, uint32_t bb_mark_offset);

 private:
  void InitializePartInfo() override { m_partitions.ReadCounted(); }
  bool PartitionsAreInBytes() const override { return false; }
  void ReadOwnSettings() override;

  bool FitsMaps(BadBlockList bad) const override;
  uint32_t LockedAltPcb(BadBlockList bad) const override { return m_reservoir.LockedPcbBlock(bad, 1); }
  void ComposeSectors(const SectorSet& sectors, BadBlockList bad) const override;
  void FinishSectors(const SectorSet& sectors, PageForm form) const override;

  std::array<uint8_t, kSectorMainBytes> m_EPIAPage = {};
};

}  // namespace xsr
