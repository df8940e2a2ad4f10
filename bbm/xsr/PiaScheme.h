#pragma once

#include "bbm/xsr/PartitionList.h"
#include "bbm/xsr/ReservoirScheme.h"

namespace xsr {

// GBBM2 that also composes the partition table, the partition information area (PIA), from the settings.
class PiaScheme : public ReservoirScheme {
 public:
  void Initialize() override;

 protected:
  using ReservoirScheme::ReservoirScheme;

  // Fills m_partitions, before any other setting is read.
  virtual void InitializePartInfo() { m_partitions.ReadUntilMissing(); }
  // Whether starts and lengths are given in bytes of main area, not in blocks. Asked at each power-up.
  virtual bool PartitionsAreInBytes() const;

  bool PCBBufferGenerate() override;
  void ComposeSectors(const SectorSet& sectors, BadBlockList bad) const override;

  PartitionList m_partitions;

 private:
  void RequireOsArea() override {}

  PartitionList m_PartInfoBuf;  // in blocks
};

}  // namespace xsr
