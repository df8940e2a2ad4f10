// The three-byte Hamming codes. Bytes are drawn from bit 7 down, with the parities of Parities.h.
//
// A function that takes data covers its first 512 or 256 bytes, so it may be given a whole page. Less than
// that raises ERR_CHECK_FAILED.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "bbm/Bytes.h"
#include "bbm/ecc/Parities.h"

inline constexpr size_t kEccSectorBytes = 512;
inline constexpr size_t kEccHalfSectorBytes = 256;

using Ecc3 = std::array<uint8_t, 3>;

// The 512 bytes of sector `index` of `page`.
inline ConstBytes EccSector(ConstBytes page, size_t index) {
  return ConstSlice(page, index * kEccSectorBytes, kEccSectorBytes);
}

// The low 24 bits of `bits`, low byte first.
constexpr Ecc3 Ecc3FromBits(uint32_t bits) {
  return {static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8), static_cast<uint8_t>(bits >> 16)};
}

// The code of 512 bytes, complemented if `invert`:
//
//   0  LP07 ... LP00
//   1  LP15 ... LP08
//   2  CP5 ... CP0 LP17 LP16
Ecc3 EccGen3(ConstBytes data, bool invert);
// EccGen3, complemented: an erased sector has an erased code.
inline Ecc3 EccGen_S(ConstBytes data) { return EccGen3(data, true); }
// EccGen3, plain, but byte 0 ends in LP02 LP03 LP00 LP01.
Ecc3 make_ecc_512(ConstBytes data);

// The code of 512 bytes taken as 256 little-endian words, complemented. Words have eight column parities,
// so in the names of the byte-wide parities it reads:
//
//   0  LP09 ... LP02
//   1  LP17 ... LP10
//   2  LP01 LP00 CP5 ... CP0
Ecc3 make_ecc_256word(ConstBytes data);

// With L = LP07 ... LP00, H = LP15 ... LP08 and C = CP5 ... CP0:
enum class Ecc256Order {
  kLinux,               // ~H  ~L  ~C 1 1
  kSmartMediaInverted,  // ~L  ~H  ~C 1 1
  kSmartMediaPlain,     //  L   H   C 1 1
};
// The code of 256 bytes.
Ecc3 Ecc256(ConstBytes data, Ecc256Order order);
