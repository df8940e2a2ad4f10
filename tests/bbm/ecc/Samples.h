// Data to compute check codes of.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ecc_samples {

using Data = std::vector<uint8_t>;

// Irregular bytes. The first 256 and the first 512 have odd parity, so each parity differs from its partner.
inline Data Noise(size_t size) {
  Data data(size);
  uint32_t state = 4;
  for (uint8_t& byte : data) {
    state = state * 1103515245 + 12345;
    byte = static_cast<uint8_t>(state >> 16);
  }
  return data;
}

// A sector of `fill` with `bytes` at `offset`.
inline Data Sector(const Data& bytes, size_t offset = 0, uint8_t fill = 0) {
  Data data(512, fill);
  for (const uint8_t byte : bytes) data.at(offset++) = byte;
  return data;
}

}  // namespace ecc_samples
