#include "bbm/partition/LinuxBadBlockTable.h"

#include <algorithm>
#include <array>
#include <ranges>

#include "bbm/ecc/ReedSolomon.h"

namespace linux_bbt {
namespace {

constexpr char kMainSignature[] = "Bbt0";
constexpr char kMirrorSignature[] = "1tbB";
constexpr uint8_t kVersion = 1;
constexpr size_t kCheckSymbols = 8;

// A sector of ComposePage. Whatever is not named stays as it was.
//
//     0  512 bytes  bitmap
//   512  u8         version, in sector 1 only
//   514  4 bytes    signature, in sector 0 only
//   518  10 bytes   check symbols of the bitmap, over GF(2^10), the lowest power first
constexpr uint32_t kVersionAt = kSectorBytes + 512;
constexpr uint32_t kSignatureAt = 514;
constexpr uint32_t kCheckBytesAt = 518;

// The sector of ComposeNfcSector. On a 16-bit bus, bytes 512-517 are exchanged in pairs.
//
//     0  512 bytes  bitmap
//   512  4 bytes    signature
//   516  u8         version
//   519  9 bytes    check symbols of bytes 0-518, over GF(2^9), the highest power first. Data and symbols
//                   are inverted, so that an erased sector is a valid one
constexpr uint32_t kNfcSignatureAt = 512;
constexpr uint32_t kNfcVersionAt = 516;
constexpr uint32_t kNfcSwappedBytes = 6;
constexpr uint32_t kNfcCheckBytesAt = 519;

// The two bits of a sector's block number `n`, within their byte.
constexpr uint8_t BitsOf(uint32_t n) { return 0b11 << 2 * (n % kBlocksPerByte); }

void PutBitmap(Bytes sector, uint32_t first_block, BadBlockList bad) {
  const Bytes bitmap = Slice(sector, 0, kBitmapBytes);
  Fill(bitmap, kErased);
  for (const BB_LIST_ENTRY& entry : bad) {
    const uint32_t n = entry.bad_blk - first_block;
    if (entry.bad_blk >= first_block && n < kBlocksPerSector) bitmap[n / kBlocksPerByte] &= ~BitsOf(n);
  }
}

// Eight symbols of `kBits` bits as one stream of as many bytes, low bits first.
template <unsigned kBits>
std::array<uint8_t, kBits> Packed(const auto& symbols) {
  std::array<uint8_t, kBits> bytes = {};
  uint32_t at = 0;
  for (const uint32_t symbol : symbols) {
    for (uint32_t bit = 0; bit < kBits; ++bit, ++at) bytes[at / 8] |= (symbol >> bit & 1) << at % 8;
  }
  return bytes;
}

auto CheckBytesOf(ConstBytes sector) {
  ReedSolomonEncoder<GaloisField1024, 1, kCheckSymbols> encoder;
  for (const uint8_t byte : sector.first(kBitmapBytes)) encoder.Feed(byte);
  return Packed<GaloisField1024::kDegree>(encoder.Remainder());
}

// The check bytes' place must still be erased: it pads the last symbol.
auto NfcCheckBytesOf(ConstBytes sector) {
  constexpr unsigned kBits = GaloisField512::kDegree;
  ReedSolomonEncoder<GaloisField512, 1, kCheckSymbols> encoder;
  for (uint32_t bit = 0; bit < 8 * kNfcCheckBytesAt; bit += kBits) {
    encoder.Feed(~GetLe16(sector, bit / 8) >> bit % 8);
  }
  const auto symbols = encoder.Remainder();
  auto bytes = Packed<kBits>(std::views::reverse(symbols));
  for (uint8_t& byte : bytes) byte = ~byte;
  return bytes;
}

}  // namespace

void ComposePage(Bytes page, uint32_t first_block, bool is_main, BadBlockList bad) {
  const uint32_t sectors = page.size() / kSectorBytes;
  PutText(page, kSignatureAt, is_main ? kMainSignature : kMirrorSignature);
  if (sectors > 1) Put8(page, kVersionAt, kVersion);
  for (uint32_t i = 0; i < sectors; ++i) {
    const Bytes sector = Slice(page, i * kSectorBytes, kSectorBytes);
    PutBitmap(sector, first_block + i * kBlocksPerSector, bad);
    PutBytes(sector, kCheckBytesAt, CheckBytesOf(sector));
  }
}

ReadResult ReadPage(ConstBytes page, uint32_t first_block, Dut dut, BadBlockInfo found) {
  if (!HasText(page, kSignatureAt, kMainSignature) && !HasText(page, kSignatureAt, kMirrorSignature)) {
    return ReadResult::kNoSignature;
  }
  BadBlockInfo rest = found.subspan(first_block);
  for (uint32_t at = 0; at + kSectorBytes <= page.size() && !rest.empty(); at += kSectorBytes) {
    const ConstBytes sector = page.subspan(at, kSectorBytes);
    if (!std::ranges::equal(sector.subspan(kCheckBytesAt), CheckBytesOf(sector))) return ReadResult::kDamaged;

    const uint32_t blocks = std::min<size_t>(kBlocksPerSector, rest.size());
    for (uint32_t n = 0; n < blocks; ++n) {
      if ((~sector[n / kBlocksPerByte] & BitsOf(n)) != 0) rest[n] |= DutBit(dut);
    }
    rest = rest.subspan(blocks);
  }
  return ReadResult::kGood;
}

ConstBytes ComposeNfcSector(Bytes sector, uint32_t word_size, BadBlockList bad) {
  Fill(sector, kErased);
  PutBitmap(sector, 0, bad);
  PutText(sector, kNfcSignatureAt, kMainSignature);
  Put8(sector, kNfcVersionAt, kVersion);
  ReverseUnits(Slice(sector, kNfcSignatureAt, kNfcSwappedBytes), word_size);

  const auto check_bytes = NfcCheckBytesOf(sector);
  PutBytes(sector, kNfcCheckBytesAt, check_bytes);
  return sector.subspan(kNfcCheckBytesAt, check_bytes.size());
}

}  // namespace linux_bbt
