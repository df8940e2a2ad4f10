// Cyclic redundancy checks, and any other remainder of a binary polynomial division.
#pragma once

#include <array>
#include <cstdint>
#include <type_traits>

#include "bbm/Bytes.h"

// Which bit of a byte enters the division first.
enum class BitOrder { kMsbFirst, kLsbFirst };

// `kPolynomial` leaves out x^kWidth. It has x^0 in bit 0 for kMsbFirst, and is bit-reversed for kLsbFirst.
template <unsigned kWidth, uint64_t kPolynomial, BitOrder kOrder>
class Crc {
  static_assert(kWidth >= 8 && kWidth <= 64 && kPolynomial >> (kWidth - 1) <= 1);

 public:
  using Value =
      std::conditional_t<kWidth <= 16, uint16_t, std::conditional_t<kWidth <= 32, uint32_t, uint64_t>>;

  // The register after `data`, given its value before: the initial value, or the result for the data so far.
  // A final XOR is the caller's.
  static constexpr Value Update(Value crc, ConstBytes data) {
    for (const uint8_t byte : data) {
      const auto leaving = static_cast<uint8_t>(kMsbFirst ? crc >> (kWidth - 8) : crc);
      crc = Shifted(crc, 8) ^ kTable[leaving ^ byte];
    }
    return crc;
  }

 private:
  static constexpr bool kMsbFirst = kOrder == BitOrder::kMsbFirst;
  static constexpr Value kMask = ~uint64_t{0} >> (64 - kWidth);

  static constexpr Value Shifted(Value crc, unsigned bits) {
    return static_cast<Value>(kMsbFirst ? (crc << bits) & kMask : crc >> bits);
  }

  static constexpr std::array<Value, 256> kTable = [] {
    constexpr Value kLeavingBit = kMsbFirst ? Value{1} << (kWidth - 1) : 1;
    std::array<Value, 256> table{};
    for (Value byte = 0; byte < table.size(); ++byte) {
      Value crc = kMsbFirst ? Shifted(byte, kWidth - 8) : byte;
      for (int bit = 0; bit < 8; ++bit) {
        crc = static_cast<Value>(Shifted(crc, 1) ^ (crc & kLeavingBit ? kPolynomial : 0));
      }
      table[byte] = crc;
    }
    return table;
  }();
};

using Crc32 = Crc<32, 0x04C11DB7, BitOrder::kMsbFirst>;
using Crc16Reflected = Crc<16, 0x8408, BitOrder::kLsbFirst>;
