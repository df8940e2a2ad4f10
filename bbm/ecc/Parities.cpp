#include "bbm/ecc/Parities.h"

#include <array>
#include <bit>

#include "include/Host.h"

namespace {

constexpr size_t kLargestBlock = 8192;  // its 16 pairs of parities fill a word
constexpr unsigned kBitNumberBits = 3;
constexpr uint32_t kOddByte = 1u << kBitNumberBits;

// Per byte value: CP5, CP3 and CP1 in bits 2 to 0, and kOddByte if it has an odd number of 1 bits.
constexpr std::array<uint8_t, 256> kByteParities = [] {
  std::array<uint8_t, 256> table{};
  for (uint32_t value = 0; value < table.size(); ++value) {
    for (uint32_t bit = 0; bit < 8; ++bit) {
      if (value >> bit & 1) table[value] ^= static_cast<uint8_t>(kOddByte | bit);
    }
  }
  return table;
}();

}  // namespace

Parities ParitiesOf(ConstBytes data, size_t block_size) {
  CHECK(std::has_single_bit(block_size) && block_size <= kLargestBlock);

  uint32_t columns = 0;
  uint32_t lines = 0;
  for (uint32_t index = 0; index < data.size(); ++index) {
    const uint32_t entry = kByteParities[data[index]];
    columns ^= entry;
    if (entry & kOddByte) lines ^= index;
  }

  const unsigned address_bits = kBitNumberBits + static_cast<unsigned>(std::countr_zero(block_size));
  const uint32_t mask = (1u << address_bits) - 1;
  const uint32_t odd = (lines << kBitNumberBits | (columns & ~kOddByte)) & mask;
  // The two halves together are all of the data, so their parities differ exactly when the total is odd.
  return {.odd = odd, .even = columns & kOddByte ? odd ^ mask : odd, .address_bits = address_bits};
}

Parities ParitiesOf(ConstBytes data) { return ParitiesOf(data, std::bit_ceil(data.size())); }
