/*
 * Checks encoded words by evaluating them at the roots of the generator, and fixes the check bytes
 * of one sector format. Syndrome does its own field arithmetic, so an error in the encoder's
 * arithmetic is not repeated here.
 */
#include "bbm/ecc/ReedSolomon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "bbm/ecc/OknfsSector.h"
#include "tests/bbm/ecc/Samples.h"

namespace {

using namespace ecc_samples;

// The value of `word`, highest power first, at alpha^root. It multiplies by shifting, without any table.
uint32_t Syndrome(const std::vector<uint32_t>& word, uint32_t polynomial, uint32_t root) {
  uint32_t value = 0;
  for (const uint32_t symbol : word) {
    // The smaller value is the reduced one. With 0x409 and the value 0x200, the shift gives 0x400
    // and the XOR 0x009. Without an overflow the XOR sets the top bit and loses.
    for (uint32_t i = 0; i < root; ++i) value = std::min(value << 1, (value << 1) ^ polynomial);
    value ^= symbol;
  }
  return value;
}

template <class Field, uint32_t kFirstRoot, size_t kChecks>
void ExpectZeroSyndromes(uint32_t polynomial) {
  const Data noise = Noise(900);
  std::vector<uint32_t> word;
  ReedSolomonEncoder<Field, kFirstRoot, kChecks> encoder;
  for (size_t i = 0; i < noise.size(); i += 2) {
    word.push_back(GetLe16(noise, i) % Field::kSize);
    encoder.Feed(GetLe16(noise, i));
  }
  const auto checks = encoder.Remainder();
  // Remainder gives the check symbols lowest power first, while Syndrome takes the highest first.
  word.insert(word.end(), checks.rbegin(), checks.rend());

  for (uint32_t i = 0; i < kChecks; ++i) EXPECT_EQ(Syndrome(word, polynomial, kFirstRoot + i), 0u) << i;
}

TEST(ReedSolomon, CodeWordsVanishAtEveryRootOfTheGenerator) {
  ExpectZeroSyndromes<GaloisField1024, 0, 6>(0x409);
  ExpectZeroSyndromes<GaloisField1024, 1, 8>(0x409);
  ExpectZeroSyndromes<GaloisField512, 1, 8>(0x211);
}

TEST(OknfsSector, ReversesWordsAndAppendsCheckBytes) {
  Data sector(kOknfsSectorBytes, kErased);
  EncodeOknfsSector(sector);
  EXPECT_EQ(Data(sector.begin() + 520, sector.end()), (Data{0x0A, 0xDD, 0xC5, 0xF4, 0x61, 0x41, 0xF2, 0xCB}));

  PutText(sector, 0, "OKNFS010");
  PutBe32(sector, 8, 1);
  PutBe32(sector, 12, 5);
  PutText(sector, 504, "OKNFS010");
  EncodeOknfsSector(sector);
  // Each four-byte word is turned round in place: OKNF becomes FNKO and S010 becomes 010S.
  EXPECT_TRUE(HasText(sector, 0, "FNKO010S"));
  EXPECT_EQ(Data(sector.begin() + 520, sector.end()), (Data{0x0B, 0xE2, 0x85, 0x02, 0x28, 0xFF, 0x75, 0x23}));

  PutText(sector, 512, "abcdefgh");
  EncodeOknfsSector(sector);
  EXPECT_TRUE(HasText(sector, 512, "dcbahgfe"));
}

}  // namespace
