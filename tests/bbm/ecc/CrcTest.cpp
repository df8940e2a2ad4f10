/*
 * Runs the CRC templates over nine ASCII digits and over longer data, and compares the results
 * with known remainders.
 */
#include "bbm/ecc/Crc.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

constexpr std::array<uint8_t, 9> kDigits = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};

TEST(Crc, GivesThePublishedCheckValues) {
  using Crc16 = Crc<16, 0x1021, BitOrder::kMsbFirst>;
  EXPECT_EQ(Crc16::Update(0xFFFF, kDigits), 0x29B1);
  EXPECT_EQ(Crc16Reflected::Update(0xFFFF, kDigits), 0x6F91);
  EXPECT_EQ(Crc32::Update(0xFFFFFFFF, kDigits), 0x0376E6E7u);
}

TEST(Crc, DividesByAPolynomialThatFillsNoWholeBytes) {
  using Bch = Crc<53, 0x1CF650C4FC8BFD, BitOrder::kMsbFirst>;
  // The constants hold the 53-bit remainder at the top of 56 bits, so the shift by 3 brings it to
  // the right end.
  EXPECT_EQ(Bch::Update(0, std::vector<uint8_t>{0x80}), 0xBE6B39C3A76ED8u >> 3);
  EXPECT_EQ(Bch::Update(0, std::vector<uint8_t>(512, 0xFF)), 0xD7EC33C6695380u >> 3);
}

}  // namespace
