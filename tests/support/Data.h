// Byte strings for tests: they compare with ==, join with +, and print in hexadecimal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string_view>
#include <vector>

#include "bbm/Bytes.h"

struct Data : std::vector<uint8_t> {
  Data() = default;
  Data(std::initializer_list<uint8_t> bytes) : vector(bytes) {}
  Data(std::vector<uint8_t> bytes) : vector(std::move(bytes)) {}
  Data(ConstBytes bytes) : vector(bytes.begin(), bytes.end()) {}
  Data(Bytes bytes) : vector(bytes.begin(), bytes.end()) {}

  // Both throw std::out_of_range for bytes that are not there.
  Data Part(size_t offset, size_t count) const;
  Data Part(size_t offset) const { return Part(offset, size() - offset); }
  // A copy with `bytes` put in at `offset`.
  Data With(size_t offset, const Data& bytes) const;
  // A copy filled up to `total` bytes.
  Data PaddedTo(size_t total, uint8_t fill = kErased) const;
};

Data operator+(Data front, const Data& back);
// Sixteen bytes a line; a run of equal lines is shown once.
std::ostream& operator<<(std::ostream& out, const Data& data);
inline void PrintTo(const Data& data, std::ostream* out) { *out << data; }

// Pairs of digits; blanks between them mean nothing: Hex("03 00 1100").
Data Hex(std::string_view digits);
// The characters, without a terminator.
Data Ascii(std::string_view text);
Data Filled(size_t count, uint8_t value);
inline Data Erased(size_t count) { return Filled(count, kErased); }

// Numbers one after another: Le16({3, 17}) is 03 00 11 00.
Data Le16(std::initializer_list<uint32_t> values);
Data Be16(std::initializer_list<uint32_t> values);
Data Le32(std::initializer_list<uint32_t> values);
Data Be32(std::initializer_list<uint32_t> values);
