#include "bbm/xsr/Reservoir.h"

#include <algorithm>

namespace xsr {

void Reservoir::CheckAreas(uint32_t image_blocks, uint32_t dev_blocks, Where where) const {
  CheckLayout(image_blocks, dev_blocks, RbaEnd::kAtDeviceEnd, where);
  CheckUnlockedStart(m_UnlockedAreaStartBlk, where);
}

uint32_t Reservoir::Capacity(Where where) const {
  if (m_usRBABlkAmount < m_special.Count()) {
    Raise(ERR_CONFIG, Format("RBA area is too small for its %d special blocks.", m_special.Count()), where);
  }
  return m_usRBABlkAmount - m_special.Count();
}

BlockRange Reservoir::LockedArea() const { return {m_first_replaced_blk, m_UnlockedAreaStartBlk}; }

BlockRange Reservoir::UnlockedArea() const {
  return {std::max(m_first_replaced_blk, m_UnlockedAreaStartBlk), m_usRBAStartNo};
}

uint32_t Reservoir::SpecialBlock(BadBlockList bad, uint32_t k) const {
  return k < m_special.low ? bad.GoodUp(m_usRBAStartNo, k) : LockedPcbBlock(bad, k - m_special.low);
}

uint32_t Reservoir::UnlockedPcbBlock(BadBlockList bad, uint32_t n) const {
  return SpecialBlock(bad, m_special.low - 2 + n);
}

uint32_t Reservoir::LockedPcbBlock(BadBlockList bad, uint32_t n) const { return bad.GoodDown(End() - 1, n); }

bool Reservoir::CalculateReplacementBlks(BadBlockList bad) const {
  uint32_t up = UnlockedPcbBlock(bad, 1);
  uint32_t down = LockedPcbBlock(bad, m_special.high - 1);
  for (BB_LIST_ENTRY& entry : bad) {
    if (LockedArea().Contains(entry.bad_blk)) entry.repl_blk = down = bad.GoodDown(down - 1);
    if (UnlockedArea().Contains(entry.bad_blk)) entry.repl_blk = up = bad.GoodUp(up + 1);
  }
  return up < down;
}

}  // namespace xsr
