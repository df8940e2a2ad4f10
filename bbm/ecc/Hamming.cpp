#include "bbm/ecc/Hamming.h"

#include <utility>

namespace {

Parities SectorParities(ConstBytes data) { return ParitiesOf(EccSector(data, 0)); }

}  // namespace

Ecc3 EccGen3(ConstBytes data, bool invert) {
  const uint32_t bits = SectorParities(data).Rotated(Parities::kColumnParities);
  return Ecc3FromBits(invert ? ~bits : bits);
}

Ecc3 make_ecc_512(ConstBytes data) {
  const Parities parities = SectorParities(data);
  // The two parities of a pair are equal if the total is even and opposite if it is odd, so exchanging them
  // flips both or neither.
  const uint32_t exchange = parities.Total() ? 0x0F : 0;
  return Ecc3FromBits(parities.Rotated(Parities::kColumnParities) ^ exchange);
}

Ecc3 make_ecc_256word(ConstBytes data) {
  constexpr unsigned kWordColumnParities = 8;
  return Ecc3FromBits(~SectorParities(data).Rotated(kWordColumnParities));
}

Ecc3 Ecc256(ConstBytes data, Ecc256Order order) {
  constexpr uint32_t kFixedOnes = 0x03u << 16;
  const Parities parities = ParitiesOf(ConstSlice(data, 0, kEccHalfSectorBytes));
  const uint32_t bits = parities.Columns() << 18 | parities.Lines();

  Ecc3 code = Ecc3FromBits((order == Ecc256Order::kSmartMediaPlain ? bits : ~bits) | kFixedOnes);
  if (order == Ecc256Order::kLinux) std::swap(code[0], code[1]);
  return code;
}
