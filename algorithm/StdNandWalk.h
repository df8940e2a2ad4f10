// What StdNand's operations share: the walks over blocks and dies, and the scopes that put sockets and
// FPGA back on every way out.
#pragma once

#include "algorithm/StdNand.h"

// Any failure of a step as the one `failure` of its operation.
constexpr OP_RESULT_E FailAs(OP_RESULT_E failure, OP_RESULT_E result) {
  return result == RESULT_PASS ? RESULT_PASS : failure;
}

// Runs step(page) for the first `pages` pages of a block, until one fails.
template <class Step>
OP_RESULT_E ForEachPage(uint32_t pages, Step step) {
  for (uint32_t page = 0; page < pages; ++page) {
    if (const OP_RESULT_E result = step(page)) return result;
  }
  return RESULT_PASS;
}

// Frames one operation of the host's: it starts on die 0, and leaves no socket off, no pin with the state
// machine and no page pending.
class StdNand::OperationScope {
 public:
  explicit OperationScope(StdNand& nand);
  OperationScope(const OperationScope&) = delete;
  ~OperationScope();

 private:
  StdNand& m_nand;
};

// Leaves only the given DUTs on, and ends with those that were on before, whoever switched them since.
// Those that it brings back have chip enable low.
class StdNand::DutScope {
 public:
  explicit DutScope(StdNand& nand, DutMask duts = kEveryDut);
  DutScope(const DutScope&) = delete;
  ~DutScope();

 private:
  StdNand& m_nand;
  DutMask m_before;
};

// Switches sockets out for a moment. Unlike under a DutScope, the host can still stop the operation.
class StdNand::SocketsOut {
 public:
  explicit SocketsOut(DutMask duts);
  SocketsOut(const SocketsOut&) = delete;
  ~SocketsOut();

  static DutMask AllExcept(DutMask duts) { return kAllDutsMask & ~duts; }

 private:
  DutMask m_switched = 0;
};

// Runs step(blk) for each selected block from `first` to `end` - 1, until one fails or the host asks to stop.
template <class Step>
OP_RESULT_E StdNand::ForEachSelectedBlock(uint32_t first, uint32_t end, BLOCK_LIST_E list, Step step) {
  for (uint32_t blk = first; blk < end; ++blk) {
    if (!IsSelected(blk + m_HostBlkOffset, list)) continue;
    if (StopRequested()) return RESULT_STOPPED;
    if (const OP_RESULT_E result = step(blk)) return result;
  }
  return RESULT_PASS;
}

// Runs step() on each die that holds the block, with the DUTs that have it there.
template <class Step>
OP_RESULT_E StdNand::ForEachDie(const BlockPlace& place, Step step) {
  if (DieCount() == 1) return step();
  const DutScope all_dies(*this);
  for (uint32_t die = 0; die < DieCount(); ++die) {
    if (!CheckDieExist(die, &place) || !SwitchToDie(die, &place)) continue;
    if (const OP_RESULT_E result = step()) return result;
  }
  return RESULT_PASS;
}

// Runs step(blk, place) for each selected logical block, on each die that the scheme puts it on.
template <class Step>
OP_RESULT_E StdNand::ForEachPlacedBlock(uint32_t first, uint32_t end, BLOCK_LIST_E list, Step step) {
  return ForEachSelectedBlock(first, end, list, [&](uint32_t blk) {
    const BlockPlace place = BlockNumTranslate(blk);
    return ForEachDie(place, [&] { return step(blk, place); });
  });
}

// Runs step(blk, place) for each selected block of the chunk up to `end` - 1, on the DUTs that have a place
// for it; see OnDutsWithPlace.
template <class Step>
OP_RESULT_E StdNand::ForEachImageBlock(ImagePageInfo& info, uint32_t end, OP_RESULT_E failure, Step step) {
  return ForEachSelectedBlock(info.firstBlock, end, BLOCK_LIST_PROGRAM, [&](uint32_t blk) {
    const BlockPlace place = PlaceToWrite(blk);
    return OnDutsWithPlace(info, blk, place, failure, [&] { return step(blk, place); });
  });
}

// Runs step() on each die that holds the block, with the DUTs that have it there. A DUT on which it has no
// place is left out, while the scheme serves it nothing but erased pages for the block; otherwise the
// data would be lost, and the DUT fails. `failure` is the answer when the host then says stop.
template <class Step>
OP_RESULT_E StdNand::OnDutsWithPlace(ImagePageInfo& info, uint32_t blk, const BlockPlace& place,
                                     OP_RESULT_E failure, Step step) {
  if (FailDutsWithoutRoom(info, blk, place)) return failure;
  return ForEachDie(place, [&] { return OnDutsInside(place, kEveryDut, step); });
}

// Runs step(blk, place) for each physical block, die by die, until one fails.
template <class Step>
OP_RESULT_E StdNand::ForEachPhysicalBlock(Step step) {
  for (uint32_t die = 0; die < DieCount(); ++die) {
    SwitchToDie(die, nullptr);
    for (uint32_t blk = m_pDieInfo[die].firstBlock; blk <= m_pDieInfo[die].lastBlock; ++blk) {
      if (const OP_RESULT_E result = step(blk, PlaceOf(blk))) return result;
    }
  }
  return RESULT_PASS;
}

// Runs step() with those of `duts` on which the block lies inside the device, unless there are none.
template <class Step>
OP_RESULT_E StdNand::OnDutsInside(const BlockPlace& place, DutMask duts, Step step) {
  const DutMask inside = duts & ~place.outside;
  if ((inside & ActiveDUTMaskGet()) == 0) return RESULT_PASS;
  const DutScope scope(*this, inside);
  return step();
}
