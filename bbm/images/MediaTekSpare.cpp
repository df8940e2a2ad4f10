#include "bbm/images/MediaTekSpare.h"

#include "bbm/ecc/Hamming.h"

namespace {

constexpr uint32_t kUnitBytes = 16;  // of spare area per sector

// The 12 even parities of a sector as a u16 LE, then the 12 odd ones.
uint32_t GetECCVal(ConstBytes sector) {
  const Parities parities = ParitiesOf(sector);
  return parities.odd << 16 | parities.even;
}

uint32_t make_ecc_256_ECC2(ConstBytes half_sector) {
  const Parities parities = ParitiesOf(half_sector);
  return (parities.even << 12 | parities.odd) ^ 0x7FF7FF;
}

uint32_t make_ecc_8_ECC2(ConstBytes eight_bytes) {
  const Parities parities = ParitiesOf(eight_bytes);
  return (parities.Total() << 14 | parities.even << 8 | parities.odd) ^ 0x7F7F;
}

void PutChecksum(Bytes spare) {
  uint32_t sum = 0;
  for (size_t word = 0; word + 1 < spare.size() / 2; ++word) sum += GetLe16(spare, 2 * word);
  PutLe16(spare, spare.size() - 2, sum);
}

}  // namespace

//                     codes           u32 LE value  u16 LE sum of the other words
//   large             44, 48, 52, 56                last two bytes
//   large with value  8, 24           4
//   other             8                             last two bytes
//   other with value  0               12
void SetSpareAreaValues(const MediaTekPage& page) {
  const auto put_codes = [&](uint32_t first, uint32_t step) {
    for (uint32_t s = 0; s < page.CodedSectors(); ++s) {
      PutLe32(page.spare, first + s * step, GetECCVal(EccSector(page.main, s)));
    }
  };
  if (page.value) {
    put_codes(page.large ? 8 : 0, kUnitBytes);
    PutLe32(page.spare, page.large ? 4 : 12, *page.value);
  } else {
    put_codes(page.large ? 44 : 8, sizeof(uint32_t));
    PutChecksum(page.spare);
  }
}

// Each coded sector has a unit of 16 bytes:
//
//    8  u24 BE  code of the sector's first half
//   11  u24 BE  code of its second half
//   14  u16 BE  with a value only: code of bytes 0-7
void SetSpareAreaValues_Ver2(const MediaTekPage& page) {
  for (uint32_t s = 0; s < page.CodedSectors(); ++s) {
    const ConstBytes sector = EccSector(page.main, s);
    const Bytes unit = Slice(page.spare, s * kUnitBytes, kUnitBytes);
    PutNumber(unit, 8, 3, ByteOrder::kBig, make_ecc_256_ECC2(sector.first(kEccHalfSectorBytes)));
    PutNumber(unit, 11, 3, ByteOrder::kBig, make_ecc_256_ECC2(sector.last(kEccHalfSectorBytes)));
    if (page.value) PutBe16(unit, 14, make_ecc_8_ECC2(unit.first(8)));
  }
}
