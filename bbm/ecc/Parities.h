// The line and column parities from which every Hamming code is packed.
//
// A data bit has the address 8 * byte index + bit number, bit 0 being the least significant. Every address
// bit divides the data into two halves, and each half has a parity:
//
//   address bit    0    1    2    3     4     ...  11
//   where clear    CP0  CP2  CP4  LP00  LP02  ...  LP16
//   where set      CP1  CP3  CP5  LP01  LP03  ...  LP17
#pragma once

#include <cstddef>
#include <cstdint>

#include "bbm/Bytes.h"

// Bit k of `high` becomes bit 2k + 1 and bit k of `low` bit 2k, for k = 0 to 15.
constexpr uint32_t InterleaveBits(uint32_t high, uint32_t low) {
  uint32_t pairs = 0;
  for (int k = 15; k >= 0; --k) pairs = pairs << 2 | (high >> k & 1) << 1 | (low >> k & 1);
  return pairs;
}

// Nothing here is complemented, and every bit above the last parity is 0.
struct Parities {
  static constexpr unsigned kColumnParities = 6;

  uint32_t odd;           // ... LP03 LP01 CP5 CP3 CP1, which is the XOR of the addresses of all 1 bits
  uint32_t even;          // ... LP02 LP00 CP4 CP2 CP0
  unsigned address_bits;  // parities in each of the two: 11 for 256 bytes, 12 for 512

  // The parity of all data bits.
  constexpr uint32_t Total() const { return (odd ^ even) & 1; }
  // ... LP01 LP00 CP5 ... CP0
  constexpr uint32_t Pairs() const { return InterleaveBits(odd, even); }
  // CP5 ... CP0
  constexpr uint32_t Columns() const { return Pairs() & ((1u << kColumnParities) - 1); }
  // ... LP01 LP00
  constexpr uint32_t Lines() const { return Pairs() >> kColumnParities; }
  // Pairs() with its `count` lowest parities moved above the others. `count` is below 2 * `address_bits`.
  constexpr uint32_t Rotated(unsigned count) const {
    const uint64_t moved = Pairs() & ((1u << count) - 1);
    return static_cast<uint32_t>(moved << (2 * address_bits - count)) | Pairs() >> count;
  }
};

// The parities of `data` as a block of `block_size` bytes, a power of two up to 8192. Shorter data counts as
// padded with zeros, and longer data as the XOR of its blocks.
Parities ParitiesOf(ConstBytes data, size_t block_size);
// The same for the smallest block that holds `data`.
Parities ParitiesOf(ConstBytes data);
