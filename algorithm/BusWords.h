#pragma once

#include <cstdint>

#include "bbm/Bytes.h"

// A buffer seen as the words of an 8- or 16-bit bus. A 16-bit word's first byte is its high byte.
class BusWords {
 public:
  BusWords() = default;
  // The first `count` words of `bytes`; raises ERR_CHECK_FAILED when it holds fewer.
  BusWords(ConstBytes bytes, uint32_t count, uint32_t width)
      : m_bytes(ConstSlice(bytes, 0, size_t{count} * (width / 8))), m_count(count), m_wide(width == 16) {}

  uint16_t operator[](uint32_t index) const {
    const uint8_t* const bytes = m_bytes.data();
    return m_wide ? static_cast<uint16_t>(bytes[2 * index] << 8 | bytes[2 * index + 1]) : bytes[index];
  }

  uint32_t size() const { return m_count; }
  ConstBytes bytes() const { return m_bytes; }
  // The bits of a 16-bit register that such a word occupies.
  uint16_t AllOnes() const { return m_wide ? 0xFFFF : 0x00FF; }

 private:
  ConstBytes m_bytes;
  uint32_t m_count = 0;
  bool m_wide = true;
};
