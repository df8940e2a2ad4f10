// The map table of the RBA and GBBM schemes. All values are in one byte order:
//
//   0       u16  0xFDFE
//   2       u16  a count, or kMapTableVersion
//   4 + 4k  u16  bad block of entry k
//   6 + 4k  u16  its replacement
#pragma once

#include <cstdint>

#include "bbm/BadBlockList.h"
#include "bbm/RelocationTable.h"

inline constexpr uint32_t kMapTableVersion = 1;
// As many as fit the 512 bytes that the table's check code covers.
inline constexpr uint32_t kMapTableEntries = 127;

// Writes the header, and an entry for each bad block that `belongs` accepts. False when `table` ends before
// they do.
template <class Predicate>
bool PutMapTable(Bytes table, ByteOrder order, uint32_t count_or_version, BadBlockList bad,
                 Predicate belongs) {
  constexpr uint32_t kMagic = 0xFDFE;
  PutNumber(table, 0, 2, order, kMagic);
  PutNumber(table, 2, 2, order, count_or_version);

  uint32_t entries = 0;
  for (const BB_LIST_ENTRY& entry : bad) {
    if (!belongs(entry.bad_blk)) continue;
    if (RelocationTableBytes(entries + 1) > table.size()) return false;
    PutRelocationEntry(table, order, entries++, entry.bad_blk, entry.repl_blk);
  }
  return true;
}

inline bool EveryBlock(uint32_t) { return true; }
