// The table that tells a boot loader which block replaces which. All values are in one byte order:
//
//   0       u16  0x524E
//   2       u16  count; what it covers is each scheme's rule
//   4 + 4j  u16  bad block of entry j
//   6 + 4j  u16  its replacement, or kNotRelocated
//
// The writers touch only their own bytes, and raise ERR_CHECK_FAILED if those lie outside `table`.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bbm/Bytes.h"

inline constexpr uint32_t kNotRelocated = 0xFFFF;

// The size of a table of `entries` entries.
constexpr size_t RelocationTableBytes(size_t entries) { return 4 + 4 * entries; }

// Writes the magic and the count.
void PutRelocationHeader(Bytes table, ByteOrder order, uint32_t count);
// Writes entry `index`.
void PutRelocationEntry(Bytes table, ByteOrder order, size_t index, uint32_t bad_block, uint32_t replacement);
