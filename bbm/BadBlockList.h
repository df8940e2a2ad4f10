// One socket's bad blocks, and the questions that placement rules ask of them.
#pragma once

#include <cstdint>
#include <span>

// No physical block: the block has no place on that DUT (BadBlockMgr::DutsWithoutPlace). The same holds
// for any block past the device's end.
inline constexpr uint32_t kNoBlock = 0xFFFFFFFF;

struct BB_LIST_ENTRY {
  uint32_t bad_blk = 0;
  uint32_t repl_blk = 0;  // 0 at each power-up; a replacement scheme fills it in
};

// A view of the listed entries, in the order of their reports: ascending, then what the scheme added.
// No question depends on that order, and "good" means not listed.
class BadBlockList : public std::span<BB_LIST_ENTRY> {
 public:
  using std::span<BB_LIST_ENTRY>::span;

  uint32_t Count() const { return static_cast<uint32_t>(size()); }
  // The entries from `first` to `end` - 1.
  uint32_t CountIn(uint32_t first, uint32_t end) const;
  // The first entry for `block`, or null.
  BB_LIST_ENTRY* Find(uint32_t block) const;
  bool Contains(uint32_t block) const { return Find(block) != nullptr; }

  // Where `block` lands when it is pushed up by every bad block from `start` on: the good block number
  // `block` - `start`, counted from `start`. Knows nothing of the device's end.
  uint32_t Skip(uint32_t block, uint32_t start = 0) const;
  // The `n`-th good block (from 0) at or above `from`.
  uint32_t GoodUp(uint32_t from, uint32_t n = 0) const;
  // The `n`-th good block (from 0) at or below `from`; kNoBlock when there are not that many.
  uint32_t GoodDown(uint32_t from, uint32_t n = 0) const;

  // The `repl_blk` of a listed block; any other block is its own.
  uint32_t Replacement(uint32_t block) const;
};
