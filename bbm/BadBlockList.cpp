#include "bbm/BadBlockList.h"

#include <algorithm>

uint32_t BadBlockList::CountIn(uint32_t first, uint32_t end) const {
  uint32_t count = 0;
  for (const BB_LIST_ENTRY& entry : *this) count += entry.bad_blk >= first && entry.bad_blk < end;
  return count;
}

BB_LIST_ENTRY* BadBlockList::Find(uint32_t block) const {
  const auto entry = std::ranges::find(*this, block, &BB_LIST_ENTRY::bad_blk);
  return entry == end() ? nullptr : &*entry;
}

uint32_t BadBlockList::Skip(uint32_t block, uint32_t start) const {
  // Each push may uncover further bad blocks, which push again.
  while (block != kNoBlock) {
    const uint32_t push = CountIn(start, block + 1);
    if (push == 0) break;
    start = block + 1;
    block += std::min(push, kNoBlock - block);
  }
  return block;
}

uint32_t BadBlockList::GoodUp(uint32_t from, uint32_t n) const {
  return n < kNoBlock - from ? Skip(from + n, from) : kNoBlock;
}

uint32_t BadBlockList::GoodDown(uint32_t from, uint32_t n) const {
  if (from == kNoBlock) return kNoBlock;
  // The mirror image of Skip: `needed` more good blocks are wanted below `end`.
  uint32_t end = from + 1;
  for (uint64_t needed = uint64_t{n} + 1; needed != 0;) {
    if (needed > end) return kNoBlock;
    const uint32_t first = end - static_cast<uint32_t>(needed);
    needed = CountIn(first, end);
    end = first;
  }
  return end;
}

uint32_t BadBlockList::Replacement(uint32_t block) const {
  const BB_LIST_ENTRY* const entry = Find(block);
  return entry != nullptr ? entry->repl_blk : block;
}
