// The six-byte code of a sector of 256 16-bit words. The odd and the even bits of the words form two lanes of
// 256 bytes, and each lane has its own 22 parities (Parities.h). Each parity drawn here stands for two bits,
// the odd lane's above the even lane's; nothing is complemented:
//
//   0  LP00 CP4  CP2  CP0
//   1  LP08 LP06 LP04 LP02
//   2  CP1  LP14 LP12 LP10
//   3  LP03 LP01 CP5  CP3
//   4  LP11 LP09 LP07 LP05
//   5  0    0    LP15 LP13
//
// A `sector` is the first 512 bytes of what is passed. Less than that raises ERR_CHECK_FAILED.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "bbm/Bytes.h"

using Ecc6 = std::array<uint8_t, 6>;
// The code with the bytes of each pair exchanged, in bytes 8 to 13 of an otherwise erased spare area.
using FramedEcc6 = std::array<uint8_t, 16>;

using EccLane = std::array<uint8_t, 256>;
struct EccLanes {
  EccLane odd;   // bits 15, 13, ... 1 of each word
  EccLane even;  // bits 14, 12, ... 0
};

// The lanes of a sector whose words are stored in `order`.
EccLanes stream_split(ConstBytes sector, ByteOrder order = ByteOrder::kLittle);
// The framed code of two lanes.
FramedEcc6 yaffs_ECCCalculate(const EccLane& odd, const EccLane& even);
// The framed code of a sector of little-endian words.
FramedEcc6 EccGen_IMI6B(ConstBytes sector);

// The code of a sector as the target reads it from a device with words of `word_size` bytes: the buffer of a
// 16-bit device holds each word high byte first, any other low byte first.
Ecc6 ECC_Monahans_6BYTE(ConstBytes sector, uint32_t word_size);

// Where in the spare area the code of `sector` lies.
constexpr size_t MonahansCodeOffset(size_t sector) { return 40 + sector * Ecc6{}.size(); }
// Stores the code of every whole sector of `main`, with the bytes of each pair exchanged if `word_size` is 2.
// Leaves the rest of `spare` alone, and raises ERR_CHECK_FAILED if a code does not fit.
void PutMonahansCodes(ConstBytes main, Bytes spare, uint32_t word_size);
