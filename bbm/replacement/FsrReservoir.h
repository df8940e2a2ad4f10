// The reservoir of one die of an FSR device: four control blocks and the replacements for its bad blocks.
#pragma once

#include <array>
#include <cstdint>

#include "bbm/BadBlockList.h"
#include "bbm/Bytes.h"

// What all dies have in common. Blocks count from the die's start.
//
// With a reserve on either side, the reservoir straddles the boundary between the SLC and the MLC blocks.
// With only one, it is the control blocks and the MLC reserve at the die's end.
struct FsrDieLayout {
  static constexpr uint32_t kControlBlocks = 4;
  static constexpr uint32_t kBitmapBytes = 512;

  uint32_t m_BlksPerDie = 0;
  uint32_t m_RsvBlksPerDie = 0;
  uint32_t m_MLCRsvBlksPerDie = 0;
  uint32_t m_SLCBlksInDie = 0;  // logical blocks from here on step over the reservoir
  uint32_t m_LastSLCPbn = 0;

  // Raises ERR_CONFIG unless the reservoir fits the die and the bitmap, and the image keeps out of it. All
  // else relies on that.
  void Check() const;

  uint32_t SlcReserve() const { return m_RsvBlksPerDie - m_MLCRsvBlksPerDie; }
  bool HasBothReserves() const { return SlcReserve() != 0 && m_MLCRsvBlksPerDie != 0; }
  uint32_t RsvStart() const;
  // The reservoir's last block.
  uint32_t RsvEnd() const;
  // The logical blocks in front of the control blocks.
  uint32_t UserBlocks() const { return m_BlksPerDie - m_RsvBlksPerDie - kControlBlocks; }
  // Where one of them lies if it is good.
  uint32_t UserBlockPlace(uint32_t logical) const;
};

// One DUT's reservoir in one die. Blocks count from the device's start.
class FsrReservoir {
 public:
  // Chooses the control blocks and the replacements of the die's bad user blocks, then moves the boundary
  // away from a side that is used up. `bitmap` gets a bit for each block of the reservoir, highest bit first:
  // 1 if it is bad or taken. False when a block was wanted and none was free.
  bool Allocate(const FsrDieLayout& layout, uint32_t die, BadBlockList bad, Bytes bitmap);

  // In the order of their logical blocks: the three lowest good blocks, then the highest.
  uint32_t ControlBlock(uint32_t index) const { return m_control_blocks[index]; }
  uint32_t FirstMLCBlk() const { return m_FirstMLCBlk; }
  uint32_t MLCRsv() const { return m_MLCRsv; }

 private:
  enum Direction { kUp, kDown };

  bool IsTaken(uint32_t block) const;
  void Take(uint32_t block);
  // Takes the first free block of `lo` to `hi`; kNoBlock when there is none.
  uint32_t GetValidBlk(uint32_t lo, uint32_t hi, Direction direction);
  void TakeBadBlocks(BadBlockList bad);
  void TakeControlBlocks(uint32_t mlc_start);
  void Replace(BB_LIST_ENTRY& entry, bool on_slc_side, uint32_t mlc_start);
  void MoveBoundary(uint32_t die_start, uint32_t die_end);
  // How many blocks from `from` on, but `most` at most, hold a free one for each 200 of `blocks`.
  uint32_t BlocksToCede(uint32_t blocks, uint32_t from, Direction direction, uint32_t most) const;

  Bytes m_RsvBitmap;
  std::array<uint32_t, FsrDieLayout::kControlBlocks> m_control_blocks = {};
  uint32_t m_RsvStart = 0;
  uint32_t m_RsvEnd = 0;
  uint32_t m_FirstMLCBlk = 0;
  uint32_t m_SLCRsv = 0;
  uint32_t m_MLCRsv = 0;
  uint32_t m_SLCBad = 0;  // bad or given out as replacements, on each side
  uint32_t m_MLCBad = 0;
  bool m_ran_out = false;
};
