#include "bbm/replacement/FsrReservoir.h"

#include "include/Host.h"

namespace {

constexpr uint32_t kBlocksPerCededBlock = 200;

constexpr uint8_t BitOf(uint32_t index) { return 0x80 >> index % 8; }

}  // namespace

void FsrDieLayout::Check() const {
  if (m_MLCRsvBlksPerDie > m_RsvBlksPerDie) Raise(ERR_CONFIG, "The MLC reserve exceeds the reserved blocks.");
  if (m_RsvBlksPerDie > 8 * kBitmapBytes - kControlBlocks) {
    Raise(ERR_CONFIG, "The reservoir is too large for its bitmap.");
  }
  const bool boundary_fits =
      !HasBothReserves() ||
      (m_LastSLCPbn >= SlcReserve() + 2 && uint64_t{m_LastSLCPbn} + m_MLCRsvBlksPerDie + 1 < m_BlksPerDie);
  if (m_RsvBlksPerDie + kControlBlocks > m_BlksPerDie || !boundary_fits) {
    Raise(ERR_CONFIG, "The reservoir lies outside the die.");
  }
  if (HasBothReserves() ? m_SLCBlksInDie != RsvStart() : m_SLCBlksInDie < UserBlocks()) {
    Raise(ERR_CONFIG,
          Format("Num Of SLC Block in Die does not match the reservoir at block %d.", RsvStart()));
  }
}

uint32_t FsrDieLayout::RsvStart() const {
  return HasBothReserves() ? m_LastSLCPbn - SlcReserve() - 2
                           : m_BlksPerDie - m_MLCRsvBlksPerDie - kControlBlocks;
}

uint32_t FsrDieLayout::RsvEnd() const {
  return HasBothReserves() ? m_LastSLCPbn + m_MLCRsvBlksPerDie + 1 : m_BlksPerDie - 1;
}

uint32_t FsrDieLayout::UserBlockPlace(uint32_t logical) const {
  return logical < m_SLCBlksInDie ? logical : logical + m_RsvBlksPerDie + kControlBlocks;
}

bool FsrReservoir::Allocate(const FsrDieLayout& layout, uint32_t die, BadBlockList bad, Bytes bitmap) {
  const uint32_t die_start = die * layout.m_BlksPerDie;
  const uint32_t die_end = die_start + layout.m_BlksPerDie;
  *this = {};
  m_RsvBitmap = bitmap;
  m_RsvStart = die_start + layout.RsvStart();
  m_RsvEnd = die_start + layout.RsvEnd();
  m_FirstMLCBlk = die_start + layout.m_LastSLCPbn + 1;
  m_SLCRsv = layout.SlcReserve();
  m_MLCRsv = layout.m_MLCRsvBlksPerDie;

  // A reservoir with one reserve is all MLC side, and has all user blocks below it.
  const bool both = layout.HasBothReserves();
  const uint32_t mlc_start = both ? m_FirstMLCBlk : m_RsvStart;
  const uint32_t user_end = both ? die_end : die_start + layout.UserBlocks();

  TakeBadBlocks(bad);
  TakeControlBlocks(mlc_start);
  for (BB_LIST_ENTRY& entry : bad) {
    const uint32_t block = entry.bad_blk;
    if (block < die_start || block >= user_end || (block >= m_RsvStart && block <= m_RsvEnd)) continue;
    Replace(entry, both && block < m_RsvStart, mlc_start);
  }
  if (both) MoveBoundary(die_start, die_end);
  return !m_ran_out;
}

bool FsrReservoir::IsTaken(uint32_t block) const {
  const uint32_t index = block - m_RsvStart;
  return (m_RsvBitmap[index / 8] & BitOf(index)) != 0;
}

void FsrReservoir::Take(uint32_t block) {
  const uint32_t index = block - m_RsvStart;
  m_RsvBitmap[index / 8] |= BitOf(index);
}

uint32_t FsrReservoir::GetValidBlk(uint32_t lo, uint32_t hi, Direction direction) {
  for (uint32_t step = 0; lo + step <= hi; ++step) {
    const uint32_t block = direction == kUp ? lo + step : hi - step;
    if (IsTaken(block)) continue;
    Take(block);
    return block;
  }
  m_ran_out = true;
  return kNoBlock;
}

void FsrReservoir::TakeBadBlocks(BadBlockList bad) {
  Fill(m_RsvBitmap, 0);
  for (const BB_LIST_ENTRY& entry : bad) {
    if (entry.bad_blk < m_RsvStart || entry.bad_blk > m_RsvEnd) continue;
    Take(entry.bad_blk);
    ++(entry.bad_blk < m_FirstMLCBlk ? m_SLCBad : m_MLCBad);
  }
}

void FsrReservoir::TakeControlBlocks(uint32_t mlc_start) {
  m_control_blocks.back() = GetValidBlk(mlc_start, m_RsvEnd, kDown);
  for (uint32_t index = 0; index + 1 < m_control_blocks.size(); ++index) {
    m_control_blocks[index] = GetValidBlk(m_RsvStart, m_RsvEnd, kUp);
  }
}

void FsrReservoir::Replace(BB_LIST_ENTRY& entry, bool on_slc_side, uint32_t mlc_start) {
  entry.repl_blk =
      on_slc_side ? GetValidBlk(m_RsvStart, mlc_start - 1, kUp) : GetValidBlk(mlc_start, m_RsvEnd - 1, kDown);
  ++(on_slc_side ? m_SLCBad : m_MLCBad);
}

void FsrReservoir::MoveBoundary(uint32_t die_start, uint32_t die_end) {
  if (m_SLCBad >= m_SLCRsv) {
    const uint32_t ceded =
        BlocksToCede(m_FirstMLCBlk - die_start - m_SLCRsv - 3, m_FirstMLCBlk, kUp, m_MLCRsv);
    m_SLCRsv += ceded;
    m_MLCRsv -= ceded;
    m_FirstMLCBlk += ceded;
  }
  if (m_MLCBad >= m_MLCRsv) {
    const uint32_t ceded =
        BlocksToCede(die_end - m_FirstMLCBlk + m_MLCRsv + 1, m_FirstMLCBlk - 1, kDown, m_SLCRsv);
    m_MLCRsv += ceded;
    m_SLCRsv -= ceded;
    m_FirstMLCBlk -= ceded;
  }
}

uint32_t FsrReservoir::BlocksToCede(uint32_t blocks, uint32_t from, Direction direction,
                                    uint32_t most) const {
  uint32_t wanted = DivideRoundingUp(blocks, kBlocksPerCededBlock);
  uint32_t walked = 0;
  for (; wanted != 0 && walked < most; ++walked) {
    if (!IsTaken(direction == kUp ? from + walked : from - walked)) --wanted;
  }
  return walked;
}
