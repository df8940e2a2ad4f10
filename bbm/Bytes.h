// Numbers and texts in page buffers. Every access names its byte order, and one that does not fit its
// buffer raises ERR_CHECK_FAILED.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

using Bytes = std::span<uint8_t>;
using ConstBytes = std::span<const uint8_t>;

inline constexpr uint8_t kErased = 0xFF;

enum class ByteOrder { kLittle, kBig };

// The `size` bytes at `offset`.
Bytes Slice(Bytes bytes, size_t offset, size_t size);
ConstBytes ConstSlice(ConstBytes bytes, size_t offset, size_t size);

// A number of 1 to 4 bytes. A value too large for its field is cut to its low bytes.
void PutNumber(Bytes bytes, size_t offset, size_t size, ByteOrder order, uint32_t value);
uint32_t GetNumber(ConstBytes bytes, size_t offset, size_t size, ByteOrder order);

inline void Put8(Bytes b, size_t at, uint32_t value) { PutNumber(b, at, 1, ByteOrder::kBig, value); }
inline void PutLe16(Bytes b, size_t at, uint32_t value) { PutNumber(b, at, 2, ByteOrder::kLittle, value); }
inline void PutBe16(Bytes b, size_t at, uint32_t value) { PutNumber(b, at, 2, ByteOrder::kBig, value); }
inline void PutLe32(Bytes b, size_t at, uint32_t value) { PutNumber(b, at, 4, ByteOrder::kLittle, value); }
inline void PutBe32(Bytes b, size_t at, uint32_t value) { PutNumber(b, at, 4, ByteOrder::kBig, value); }

inline uint32_t GetLe16(ConstBytes b, size_t at) { return GetNumber(b, at, 2, ByteOrder::kLittle); }
inline uint32_t GetBe16(ConstBytes b, size_t at) { return GetNumber(b, at, 2, ByteOrder::kBig); }
inline uint32_t GetLe32(ConstBytes b, size_t at) { return GetNumber(b, at, 4, ByteOrder::kLittle); }
inline uint32_t GetBe32(ConstBytes b, size_t at) { return GetNumber(b, at, 4, ByteOrder::kBig); }

// `source` may overlap its destination.
void PutBytes(Bytes bytes, size_t offset, ConstBytes source);
// The characters of `text`, without a terminator.
void PutText(Bytes bytes, size_t offset, std::string_view text);
bool HasText(ConstBytes bytes, size_t offset, std::string_view text);

void Fill(Bytes bytes, uint8_t value);
bool IsErased(ConstBytes bytes);

// Reverses the bytes inside every whole unit of `unit` bytes.
void ReverseUnits(Bytes bytes, size_t unit);
inline void SwapBytes16(Bytes bytes) { ReverseUnits(bytes, 2); }
inline void SwapBytes32(Bytes bytes) { ReverseUnits(bytes, 4); }

// How many `unit`s it takes to hold `count`.
constexpr uint32_t DivideRoundingUp(uint32_t count, uint32_t unit) {
  return count / unit + (count % unit != 0 ? 1 : 0);
}
