// GF(2^m) in polynomial basis, with alpha = x. Elements are numbers below 2^m, and their sum is their XOR.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

// Bit k of `kPolynomial`, which must be primitive, is the coefficient of x^k. The tables are constants of the
// module, so a field takes no room in the object that uses it.
template <uint32_t kPolynomial>
class BinaryGaloisField {
 public:
  using Element = uint16_t;

  static constexpr unsigned kDegree = std::bit_width(kPolynomial) - 1;
  static constexpr uint32_t kSize = 1u << kDegree;
  static_assert(kDegree >= 2 && kDegree <= 16);

  // alpha to the power `index`.
  static constexpr Element AlphaFromIndex(uint32_t index) { return kTables.power[index % kPeriod]; }

  // Both factors must be below kSize.
  static constexpr Element Multiply(Element a, Element b) {
    return a == 0 || b == 0 ? 0 : AlphaFromIndex(uint32_t{kTables.log[a]} + kTables.log[b]);
  }

 private:
  static constexpr uint32_t kPeriod = kSize - 1;

  struct Tables {
    std::array<Element, kPeriod> power;
    std::array<Element, kSize> log;  // entry 0 is unused
  };

  static constexpr Tables kTables = [] {
    Tables tables{};
    uint32_t element = 1;
    for (Element index = 0; index < kPeriod; ++index) {
      tables.power[index] = static_cast<Element>(element);
      tables.log[element] = index;
      element <<= 1;
      if (element & kSize) element ^= kPolynomial;
    }
    return tables;
  }();
};

using GaloisField512 = BinaryGaloisField<0x211>;   // x^9 + x^4 + 1
using GaloisField1024 = BinaryGaloisField<0x409>;  // x^10 + x^3 + 1
