#include "bbm/images/TrueFfsUnits.h"

#include <algorithm>

TrueFfsUnits::TrueFfsUnits(const TrueFfsPartition& partition)
    : m_VirtualU(partition.length),
      m_TransferU(partition.attribute & 0xFF),
      m_SpareU(partition.attribute >> 8 & 0xFF),
      m_QuickMountU(partition.attribute >> 16 & 0xFF),
      m_FirstU(partition.start + m_QuickMountU),
      m_FirstQMU(partition.start) {
  m_TotalGU = Count();
  m_LastU = m_FirstQMU + Count() - 1;
}

void TrueFfsUnits::PutRecord(Bytes record) const {
  const uint32_t values[] = {m_TotalGU,     m_VirtualU, m_TransferU, m_SpareU,
                             m_QuickMountU, m_FirstU,   m_LastU,     m_FirstQMU};
  for (size_t i = 0; i < std::size(values); ++i) PutLe32(record, i * sizeof(uint32_t), values[i]);
}

bool UpdateTransferUnits(std::span<TrueFfsUnits> used, uint32_t dev_blocks, uint32_t bad_blocks) {
  constexpr uint32_t kUsablePercent = 98;
  constexpr uint32_t kHeldBack = 10;
  constexpr size_t kMostSharing = 14;

  const uint32_t usable = kUsablePercent * dev_blocks / 100 - 1;
  const uint32_t budget = std::max(dev_blocks - usable, kHeldBack) - kHeldBack;
  const uint32_t free = budget - std::min(bad_blocks, budget);

  const std::span sharing = used.first(std::min(used.size(), kMostSharing));
  uint32_t rest = free;
  for (TrueFfsUnits& units : sharing) {
    units.m_TransferU = free == 0 ? 0 : free * units.WithoutTransfer() / usable;
    units.m_TotalGU = units.Count();
    rest -= units.m_TransferU;
  }
  sharing[sharing.size() - 2].m_TransferU += rest;  // its total does not follow
  return bad_blocks <= budget;
}
