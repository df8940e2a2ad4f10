#include "bbm/ecc/TwoLaneHamming.h"

#include "bbm/ecc/Hamming.h"
#include "bbm/ecc/Parities.h"

namespace {

constexpr uint32_t kWideWordSize = 2;

// Bits 14, 12, ... 0 of `word`.
uint8_t EvenBits(uint32_t word) {
  uint32_t bits = 0;
  for (int bit = 14; bit >= 0; bit -= 2) bits = bits << 1 | (word >> bit & 1);
  return static_cast<uint8_t>(bits);
}

// LP15 LP13 ... CP1 above LP14 LP12 ... CP0.
uint32_t LaneBits(const EccLane& lane) {
  const Parities parities = ParitiesOf(lane);
  return parities.odd << parities.address_bits | parities.even;
}

Ecc6 CodeOfLanes(const EccLane& odd, const EccLane& even) {
  const uint32_t odd_bits = LaneBits(odd);
  const uint32_t even_bits = LaneBits(even);
  Ecc6 code;
  for (size_t i = 0; i < code.size(); ++i)
    Put8(code, i, InterleaveBits(odd_bits >> 4 * i, even_bits >> 4 * i));
  return code;
}

}  // namespace

EccLanes stream_split(ConstBytes sector, ByteOrder order) {
  EccLanes lanes;
  for (size_t i = 0; i < lanes.odd.size(); ++i) {
    const uint32_t word = GetNumber(sector, 2 * i, 2, order);
    lanes.odd[i] = EvenBits(word >> 1);
    lanes.even[i] = EvenBits(word);
  }
  return lanes;
}

FramedEcc6 yaffs_ECCCalculate(const EccLane& odd, const EccLane& even) {
  constexpr size_t kCodeOffset = 8;
  FramedEcc6 frame;
  frame.fill(kErased);
  PutBytes(frame, kCodeOffset, CodeOfLanes(odd, even));
  SwapBytes16(frame);
  return frame;
}

FramedEcc6 EccGen_IMI6B(ConstBytes sector) {
  const EccLanes lanes = stream_split(sector);
  return yaffs_ECCCalculate(lanes.odd, lanes.even);
}

Ecc6 ECC_Monahans_6BYTE(ConstBytes sector, uint32_t word_size) {
  const EccLanes lanes =
      stream_split(sector, word_size == kWideWordSize ? ByteOrder::kBig : ByteOrder::kLittle);
  return CodeOfLanes(lanes.odd, lanes.even);
}

void PutMonahansCodes(ConstBytes main, Bytes spare, uint32_t word_size) {
  for (size_t sector = 0; sector < main.size() / kEccSectorBytes; ++sector) {
    Ecc6 code = ECC_Monahans_6BYTE(EccSector(main, sector), word_size);
    if (word_size == kWideWordSize) SwapBytes16(code);
    PutBytes(spare, MonahansCodeOffset(sector), code);
  }
}
