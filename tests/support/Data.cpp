/*
 * Builds, cuts, joins and prints the byte strings that tests compare with. Part and With check
 * their range first and work on copies, so the original stays unchanged, and PaddedTo is built on
 * With and shares its check. The Le and Be functions differ just in the list of shifts that they
 * hand to Numbers. Errors in a test's own data are thrown as exceptions, so they don't pass for a
 * wrong result of the tested code.
 */
#include "tests/support/Data.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <string>

#include "sim/Journal.h"

namespace {

constexpr size_t kBytesPerLine = 16;

void CheckRange(const Data& data, size_t offset, size_t count) {
  // Compares with the room left instead of adding offset and count, because the sum could wrap
  // around. The offset must be checked first, or the subtraction would wrap.
  if (offset <= data.size() && count <= data.size() - offset) return;
  throw std::out_of_range(sim::Print("%zu bytes at offset %zu of only %zu", count, offset, data.size()));
}

// Not built on PutNumber: tests must not take their expected bytes from the code that they test.
Data Numbers(std::initializer_list<uint32_t> values, std::initializer_list<int> shifts) {
  Data data;
  for (const uint32_t value : values) {
    // The shifts set the byte order and the width; higher bits are dropped. Le16 turns 0x12345
    // into 45 23.
    for (const int shift : shifts) data.push_back(static_cast<uint8_t>(value >> shift));
  }
  return data;
}

}  // namespace

Data Data::Part(size_t offset, size_t count) const {
  CheckRange(*this, offset, count);
  return ConstBytes(data() + offset, count);
}

Data Data::With(size_t offset, const Data& bytes) const {
  CheckRange(*this, offset, bytes.size());
  Data changed = *this;
  std::ranges::copy(bytes, changed.data() + offset);
  return changed;
}

// Throws std::out_of_range if the data is already longer than `total`; it never cuts.
Data Data::PaddedTo(size_t total, uint8_t fill) const { return Filled(total, fill).With(0, *this); }

Data operator+(Data front, const Data& back) {
  for (const uint8_t byte : back) front.push_back(byte);
  return front;
}

// Up to 16 bytes print on one line without an offset. In longer data, lines equal to the one
// before shrink to a single "...": 64 erased bytes give the line at 0, one "..." and the total.
std::ostream& operator<<(std::ostream& out, const Data& data) {
  std::string previous;
  bool repeating = false;
  for (size_t at = 0; at < data.size(); at += kBytesPerLine) {
    std::string line;
    for (const uint8_t byte : data.Part(at, std::min(kBytesPerLine, data.size() - at))) {
      line += sim::Print(line.empty() ? "%02X" : " %02X", byte);
    }
    if (data.size() <= kBytesPerLine) return out << line;
    if (line != previous) out << sim::Print("\n%5zu: ", at) << line;
    if (line == previous && !repeating) out << "\n       ...";
    repeating = line == previous;
    previous = line;
  }
  return out << "\n(" << data.size() << " bytes)";
}

Data Hex(std::string_view digits) {
  Data data;
  std::string pair;
  for (const unsigned char digit : digits) {
    // Blanks may stand between pairs but not inside one: "03 00" is accepted, "0 3" throws.
    if (std::isspace(digit) && pair.empty()) continue;
    if (!std::isxdigit(digit)) throw std::invalid_argument("Hex takes pairs of hexadecimal digits");
    pair += static_cast<char>(digit);
    if (pair.size() < 2) continue;
    data.push_back(static_cast<uint8_t>(std::stoul(pair, nullptr, 16)));
    pair.clear();
  }
  if (!pair.empty()) throw std::invalid_argument("Hex was given half a byte");
  return data;
}

Data Ascii(std::string_view text) { return std::vector<uint8_t>(text.begin(), text.end()); }
Data Filled(size_t count, uint8_t value) { return std::vector<uint8_t>(count, value); }

Data Le16(std::initializer_list<uint32_t> values) { return Numbers(values, {0, 8}); }
Data Be16(std::initializer_list<uint32_t> values) { return Numbers(values, {8, 0}); }
Data Le32(std::initializer_list<uint32_t> values) { return Numbers(values, {0, 8, 16, 24}); }
Data Be32(std::initializer_list<uint32_t> values) { return Numbers(values, {24, 16, 8, 0}); }
