#include "bbm/xsr/PiaScheme.h"

namespace xsr {

void PiaScheme::Initialize() {
  InitializePartInfo();
  ReservoirScheme::Initialize();
}

bool PiaScheme::PartitionsAreInBytes() const {
  return SFValueGetPrivate("Partition Table Format start size") != 0;
}

bool PiaScheme::PCBBufferGenerate() {
  m_PartInfoBuf = m_partitions;
  for (Partition& partition : m_PartInfoBuf.Entries()) {
    const uint32_t unit = PartitionsAreInBytes() ? m_pages_per_block * m_mainarea_sz_bytes : 1;
    partition.start /= unit;
    partition.length /= unit;
  }
  return ReservoirScheme::PCBBufferGenerate();
}

void PiaScheme::ComposeSectors(const SectorSet& sectors, BadBlockList bad) const {
  ReservoirScheme::ComposeSectors(sectors, bad);
  sectors.PutPartitions(kParti, m_PartInfoBuf.Entries());
}

}  // namespace xsr
