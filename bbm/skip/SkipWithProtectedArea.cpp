#include "bbm/skip/SkipWithProtectedArea.h"

#include "bbm/DeviceChecks.h"

void SkipWithProtectedArea::Initialize() {
  BBMgr_Skip::Initialize();
  RequireLargePages(m_spare_size);
}

int SkipWithProtectedArea::ReportBadBlock(DutMask duts, uint32_t blk) {
  if (blk < m_ProtStart || blk - m_ProtStart >= m_ProtCount) return BBMgr_Skip::ReportBadBlock(duts, blk);

  constexpr uint32_t kAddressesPerBlock = 4096;
  constexpr uint32_t kMarkColumn = 2048;
  bool stop = false;
  for (const Dut dut : kAllDuts) {
    if (!HasDut(duts, dut)) continue;
    ++m_bad_blk_found[dut];
    dbgprintf("%s::ReportBadBlock() ERROR:  badblk#%d found within the block#%d~#%d is not allowed\n",
              ClassName(), blk, m_ProtStart, m_ProtStart + m_ProtCount - 1);
    stop |=
        !Host().DUTFailReport(AlgorithmTypes::READ, DutBit(dut), blk * kAddressesPerBlock + kMarkColumn, 0);
  }
  return stop;
}
