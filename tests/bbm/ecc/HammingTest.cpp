/*
 * Checks the Hamming codes against a slow reference and against fixed code bytes. CountedPairs
 * derives the parity pairs bit by bit, and the first Parities test compares the fast result with
 * it at several lengths. The later tests go through the codes for sectors, half sectors and two
 * byte lanes, which differ in bit order, inversion and place in the spare bytes.
 */
#include "bbm/ecc/Hamming.h"

#include <gtest/gtest.h>

#include "bbm/ecc/Parities.h"
#include "bbm/ecc/TwoLaneHamming.h"
#include "tests/bbm/ecc/Samples.h"

namespace {

using namespace ecc_samples;

// The definition, one data bit at a time.
uint32_t CountedPairs(const Data& data, unsigned address_bits) {
  uint32_t pairs = 0;
  for (uint32_t address = 0; address < 8 * data.size(); ++address) {
    if ((data[address / 8] >> address % 8 & 1) == 0) continue;
    // Pair k takes bits 2k and 2k + 1. A set data bit flips the upper one where bit k of its
    // address is 1 and the lower one where it is 0.
    for (unsigned k = 0; k < address_bits; ++k) pairs ^= 1u << (2 * k + (address >> k & 1));
  }
  return pairs;
}

TEST(Parities, FollowTheirDefinitionAtEveryLength) {
  const struct {
    size_t size;
    unsigned address_bits;
  } cases[] = {{1, 3}, {3, 5}, {4, 5}, {8, 6}, {128, 10}, {256, 11}, {512, 12}, {528, 13}, {8192, 16}};
  for (const auto& [size, address_bits] : cases) {
    SCOPED_TRACE(size);
    Data data = Noise(size);
    // Each length runs twice. The step flips one bit of the last byte, so both values of the total
    // parity are covered.
    for (int total = 0; total < 2; ++total, data.back() ^= 0x20) {
      EXPECT_EQ(ParitiesOf(data).Pairs(), CountedPairs(data, address_bits));
      EXPECT_EQ(ParitiesOf(data, 512).Pairs(), CountedPairs(data, 12)) << "padded or folded";
    }
  }
}

TEST(Parities, SplitAndRotateWithinTheirWidth) {
  // The one set bit is bit 1 of byte 2, so its address is 17, or 10001 in binary. The odd parities
  // equal that address and the even ones its complement.
  const Parities parities = ParitiesOf(Data{0x00, 0x00, 0x02});
  EXPECT_EQ(parities.odd, 0b10'001u);
  EXPECT_EQ(parities.even, 0b01'110u);
  EXPECT_EQ(parities.Total(), 1u);
  EXPECT_EQ(parities.Lines(), 0b1001u);
  EXPECT_EQ(parities.Columns(), 0b010110u);
  EXPECT_EQ(parities.Rotated(8), 0b01'010110'10u);
}

TEST(Hamming, SectorCodes) {
  const struct {
    Data data;
    Ecc3 plain, inverted, exchanged;
  } cases[] = {
      {Sector({}), {0x00, 0x00, 0x00}, {0xFF, 0xFF, 0xFF}, {0x00, 0x00, 0x00}},
      {Sector({0x01}), {0x55, 0x55, 0x55}, {0xAA, 0xAA, 0xAA}, {0x5A, 0x55, 0x55}},
      {Sector({0x80}, 511), {0xAA, 0xAA, 0xAA}, {0x55, 0x55, 0x55}, {0xA5, 0xAA, 0xAA}},
      {Sector({'a', 'b', 'c'}), {0x03, 0x00, 0x3C}, {0xFC, 0xFF, 0xC3}, {0x03, 0x00, 0x3C}},
      {Noise(2048), {0x69, 0xAA, 0x55}, {0x96, 0x55, 0xAA}, {0x66, 0xAA, 0x55}},
  };
  for (const auto& [data, plain, inverted, exchanged] : cases) {
    EXPECT_EQ(EccGen3(data, false), plain);
    EXPECT_EQ(EccGen_S(data), inverted);
    EXPECT_EQ(make_ecc_512(data), exchanged);
  }
}

TEST(Hamming, WordWideSectorCode) {
  EXPECT_EQ(make_ecc_256word(Sector({}, 0, 0xFF)), (Ecc3{0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(make_ecc_256word(Noise(528)), (Ecc3{0x65, 0x95, 0xAA}));
}

TEST(Hamming, HalfSectorCodeInItsThreeOrders) {
  const struct {
    Data data;
    // linux_order and inverted differ by an exchange of the first two bytes. plain is the
    // complement of inverted, except that the two low bits of the third byte stay 1, as in AB and
    // 57.
    Ecc3 linux_order, inverted, plain;
  } cases[] = {
      {Data(256, 0xFF), {0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF}, {0x00, 0x00, 0x03}},
      {Sector({0x01}), {0xAA, 0xAA, 0xAB}, {0xAA, 0xAA, 0xAB}, {0x55, 0x55, 0x57}},
      {Noise(512), {0xA5, 0xAA, 0x57}, {0xAA, 0xA5, 0x57}, {0x55, 0x5A, 0xAB}},
  };
  for (const auto& [data, linux_order, inverted, plain] : cases) {
    EXPECT_EQ(Ecc256(data, Ecc256Order::kLinux), linux_order);
    EXPECT_EQ(Ecc256(data, Ecc256Order::kSmartMediaInverted), inverted);
    EXPECT_EQ(Ecc256(data, Ecc256Order::kSmartMediaPlain), plain);
  }
}

FramedEcc6 Framed(const Ecc6& c) {
  return {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, c[0], c[1], c[2], c[3], c[4], c[5], 0xFF, 0xFF};
}

TEST(TwoLaneHamming, FramedCode) {
  EXPECT_EQ(yaffs_ECCCalculate({0x01}, {}), Framed({0xAA, 0xAA, 0x00, 0x2A, 0x00, 0x00}));
  EXPECT_EQ(EccGen_IMI6B(Sector({0x01, 0x00})), Framed({0x55, 0x55, 0x00, 0x15, 0x00, 0x00}));
  EXPECT_EQ(EccGen_IMI6B(Sector({0x00, 0x01})), Framed({0x55, 0x45, 0x04, 0x15, 0x00, 0x00}));
  EXPECT_EQ(EccGen_IMI6B(Noise(528)), Framed({0xC8, 0xD5, 0x60, 0x2F, 0x0E, 0xA7}));
}

TEST(TwoLaneHamming, MonahansCodesLieFromSpareByte40InDeviceOrder) {
  // For word size 1 the first six bytes are those of the framed code of the same noise with each
  // pair of bytes exchanged: C8 D5 becomes D5 C8.
  const struct {
    uint32_t word_size;
    Data codes;
  } cases[] = {
      {1, {0xD5, 0xC8, 0x2F, 0x60, 0xA7, 0x0E, 0x36, 0x18, 0xFC, 0x58, 0x53, 0x0A}},
      {2, {0xC8, 0xC5, 0x64, 0x2F, 0x0E, 0xA7, 0x18, 0x26, 0x5C, 0xFC, 0x0A, 0x53}},
  };
  for (const auto& [word_size, codes] : cases) {
    Data spare = Sector({}, 0, 0x77);
    PutMonahansCodes(Noise(1024), spare, word_size);
    EXPECT_EQ(spare, Sector(codes, 40, 0x77));
  }
}

}  // namespace
