#include "bbm/Bytes.h"

#include <algorithm>
#include <cstring>

#include "include/Host.h"

ConstBytes ConstSlice(ConstBytes bytes, size_t offset, size_t size) {
  CHECK(offset <= bytes.size() && size <= bytes.size() - offset);
  return bytes.subspan(offset, size);
}

Bytes Slice(Bytes bytes, size_t offset, size_t size) {
  return bytes.subspan(offset, ConstSlice(bytes, offset, size).size());
}

void PutNumber(Bytes bytes, size_t offset, size_t size, ByteOrder order, uint32_t value) {
  const Bytes field = Slice(bytes, offset, size);
  for (size_t i = 0; i < size; ++i, value >>= 8) {
    field[order == ByteOrder::kLittle ? i : size - 1 - i] = static_cast<uint8_t>(value);
  }
}

uint32_t GetNumber(ConstBytes bytes, size_t offset, size_t size, ByteOrder order) {
  const ConstBytes field = ConstSlice(bytes, offset, size);
  uint32_t value = 0;
  for (size_t i = 0; i < size; ++i) value = value << 8 | field[order == ByteOrder::kBig ? i : size - 1 - i];
  return value;
}

void PutBytes(Bytes bytes, size_t offset, ConstBytes source) {
  const Bytes field = Slice(bytes, offset, source.size());
  if (!field.empty()) std::memmove(field.data(), source.data(), field.size());
}

void PutText(Bytes bytes, size_t offset, std::string_view text) {
  std::ranges::copy(text, Slice(bytes, offset, text.size()).begin());
}

bool HasText(ConstBytes bytes, size_t offset, std::string_view text) {
  return std::memcmp(ConstSlice(bytes, offset, text.size()).data(), text.data(), text.size()) == 0;
}

void Fill(Bytes bytes, uint8_t value) { std::fill(bytes.begin(), bytes.end(), value); }

bool IsErased(ConstBytes bytes) {
  return std::ranges::all_of(bytes, [](uint8_t byte) { return byte == kErased; });
}

void ReverseUnits(Bytes bytes, size_t unit) {
  for (; bytes.size() >= unit; bytes = bytes.subspan(unit)) std::ranges::reverse(bytes.first(unit));
}
