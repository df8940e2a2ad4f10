#include "bbm/partition/FourAreaSkip.h"

#include <algorithm>

FourAreaSkip::FourAreaSkip(const BB_SCHEME_PARAMS& params, uint32_t mark_offset, uint32_t boundary)
    : AreaSkip(params, mark_offset),
      m_areas{{0, 1, 1},
              {1, 11, 14},
              {14, boundary - 50, boundary},
              {boundary, m_dev_blocks - 150, m_dev_blocks}} {}

bool FourAreaSkip::BadBlocksReadNotify() {
  m_areas.SetSetcotFlag();
  if (AreaSkip::BadBlocksReadNotify()) return true;
  bool stop = false;
  for (const Dut dut : kAllDuts) {
    stop |= CheckBlock0(dut);
    stop |= CheckAreas(dut);
  }
  return stop;
}

// Reports the bad block that is one too many for its area, and every later one.
bool FourAreaSkip::CheckAreas(Dut dut) {
  const BadBlockList bad = BadBlocks(dut);
  bool over_limit = false;
  bool stop = false;
  for (const BB_LIST_ENTRY& entry : bad) {
    if (entry.bad_blk == 0) continue;
    const Area& area = m_areas.Of(entry.bad_blk);
    over_limit |= bad.CountIn(area.first, entry.bad_blk + 1) > area.end - area.padding;
    if (!over_limit) continue;
    stop |= FailDut(dut, 1, "too many bad block in paartition 2 of socket %d \n", SocketOf(dut));
  }
  return stop;
}

PerDut<uint32_t> FourAreaSkip::BlockNumTranslate(uint32_t logical) {
  if (m_areas.IsPadding(logical)) {
    LogPaddingTranslated(logical);
    return SameOnAllDuts(kNoBlock);
  }
  const Area& area = m_areas.Of(logical);
  return ForEachDut([&](Dut dut) { return std::min(area.Place(logical, BadBlocks(dut)), area.end - 1); });
}

DutMask FourAreaSkip::DutsWithoutPlace(uint32_t logical) {
  return m_areas.IsPadding(logical) ? 0 : PushedOut(m_areas.Of(logical), logical);
}
