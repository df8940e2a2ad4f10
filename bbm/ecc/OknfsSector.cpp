#include "bbm/ecc/OknfsSector.h"

#include "bbm/ecc/ReedSolomon.h"

namespace {

constexpr uint32_t kFirstRoot = 0;
constexpr size_t kCheckSymbols = 6;
constexpr unsigned kSymbolBits = GaloisField1024::kDegree;

// The target's encoder shifts bits in and out in the opposite order.
uint32_t Mirrored(uint32_t symbol) {
  uint32_t mirrored = 0;
  for (unsigned bit = 0; bit < kSymbolBits; ++bit) mirrored = mirrored << 1 | (symbol >> bit & 1);
  return mirrored;
}

}  // namespace

// The check bytes are one big-endian number: four zero bits, then the mirrored check symbols from the highest
// power down.
void EncodeOknfsSector(Bytes sector) {
  const Bytes check_bytes = Slice(sector, kOknfsPayloadBytes, kOknfsSectorBytes - kOknfsPayloadBytes);
  const Bytes payload = sector.first(kOknfsPayloadBytes);
  SwapBytes32(payload);

  ReedSolomonEncoder<GaloisField1024, kFirstRoot, kCheckSymbols> encoder;
  for (const uint8_t byte : payload) encoder.Feed(Mirrored(byte));

  const auto checks = encoder.Remainder();
  uint64_t bits = 0;
  for (size_t k = 0; k < checks.size(); ++k) bits |= uint64_t{Mirrored(checks[k])} << k * kSymbolBits;
  PutBe32(check_bytes, 0, static_cast<uint32_t>(bits >> 32));
  PutBe32(check_bytes, 4, static_cast<uint32_t>(bits));
}
