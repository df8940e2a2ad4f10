// The block map that tells the FlashFX flash manager what each block at the top of the device is for.
#pragma once

#include <bit>
#include <cstdint>
#include <optional>

#include "bbm/Bytes.h"
#include "include/Memory.h"

// `value` with its bit `position` chosen so that the number of ones is odd.
constexpr uint32_t InsertParityBit(uint32_t value, unsigned position) {
  const uint32_t others = value & ~(1u << position);
  return std::popcount(others) % 2 == 0 ? others | 1u << position : others;
}

// What a map page says beside its entries, and how it is stored.
struct FlashFxFormat {
  uint32_t data_blocks = 0;                // that FlashFX manages, without the reserve
  uint32_t block_size = 0;                 // its parity is counted over all 32 bits; 16 are stored
  uint32_t page_size = 0;                  // in bytes
  std::optional<uint16_t> reserve_blocks;  // nothing: the field stays erased
  uint32_t map_bytes = 0;                  // header and entries
  uint32_t most_bad_blocks = 0;            // that a socket may have
  bool swapped = false;                    // the bytes of each pair are exchanged
};

// One socket's entries: one for each block, from the top of the device down.
class FlashFxMap {
 public:
  static constexpr uint32_t kMapCopy = 0x7FFFFFFF;
  static constexpr uint32_t kUnusable = 0x7FFFFFFE;
  static constexpr uint32_t kReplaces = 0x80000000;  // plus the bad block
  static constexpr uint32_t kFree = 0xFFFFFFFF;

  static constexpr uint32_t kCopies = 2;
  static constexpr uint32_t kHeaderBytes = 32;
  static constexpr uint32_t kEntryBytes = 4;

  static constexpr uint32_t EntriesIn(uint32_t map_bytes) {
    return map_bytes < kHeaderBytes ? 0 : (map_bytes - kHeaderBytes) / kEntryBytes;
  }

  // Every block starts out free. Raises ERR_GENERAL when the host has no room.
  FlashFxMap(const FlashFxFormat& format, uint32_t top_block);

  // A block that the page has no entry for is not recorded; Overflowed() then says so.
  void Set(uint32_t block, uint32_t entry);
  // The two copies lie on `lower` and the block above it.
  void SetCopies(uint32_t lower);
  bool Overflowed() const { return m_overflowed; }

  // Writes copy 0 or 1 into an erased page.
  void Compose(Bytes page, uint32_t copy) const;

 private:
  FlashFxFormat m_format;
  uint32_t m_top_block;
  HostArray<uint32_t> m_entries;
  bool m_overflowed = false;
};
