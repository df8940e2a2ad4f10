// The everyday host services as one call each: raising, logging, settings and block selection.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <optional>
#include <source_location>
#include <span>

#include "include/FlashProgAPI.h"
#include "include/LM_Phapi.h"
#include "platform/Kernel.h"

// The host, from the handshake on.
inline FlashProgAPI& Host() { return *LM_Phapi::m_flashapi_p; }

// A message under construction. Whatever does not fit is cut off.
class Text {
 public:
  static constexpr size_t kCapacity = 255;

  [[gnu::format(printf, 2, 3)]] Text& Append(const char* format, ...);
  [[gnu::format(printf, 2, 0)]] Text& AppendList(const char* format, va_list arguments);

  const char* c_str() const { return m_chars; }
  operator const char*() const { return m_chars; }
  size_t size() const { return m_size; }

 private:
  char m_chars[kCapacity + 1] = {};
  size_t m_size = 0;
};

[[gnu::format(printf, 1, 2)]] Text Format(const char* format, ...);

// The one bounded formatter: writes a terminated text into `buffer` and returns the length stored.
[[gnu::format(printf, 2, 0)]] size_t FormatInto(std::span<char> buffer, const char* format,
                                                va_list arguments);

// The place that a raise names. A shared routine takes one as its last argument and passes it on.
using Where = std::source_location;
// The source as the host shows it: "..\Name.cpp".
Text SourceName(Where where);

// Raises `code` through the host, naming the caller's line and source.
[[noreturn]] void Raise(HOST_ERROR_E code, const char* message = nullptr, Where where = Where::current());
// The same for code that may run before the handshake, where it prints the error and returns.
void RaiseOrPrint(HOST_ERROR_E code, const char* message = nullptr, Where where = Where::current());

// An internal check: raises ERR_CHECK_FAILED with the condition as it is written.
#define CHECK(condition) ((condition) ? void() : Raise(ERR_CHECK_FAILED, "assert failed: " #condition))

// Posts one line to the event log.
[[gnu::format(printf, 1, 2)]] void Log(const char* format, ...);

// A job setting by its exact display name.
std::optional<uint32_t> Setting(const char* name);
inline uint32_t SettingOr(const char* name, uint32_t missing) { return Setting(name).value_or(missing); }

inline HOST_OP_E CurrentOperation() { return static_cast<HOST_OP_E>(*Host().CurOpGet()); }
// Whether 16-bit words pass between buffer and device with their bytes exchanged.
inline bool HostSwapsBytes() { return Host().ByteSwapGet(8) != 0; }
inline bool IsActive(Dut dut) { return HasDut(ActiveDUTMaskGet(), dut); }

inline bool IsSelected(uint32_t block, BLOCK_LIST_E list = BLOCK_LIST_PROGRAM) {
  return Host().BlockSelGet(list, block);
}
inline void SelectBlock(uint32_t block, bool selected, BLOCK_LIST_E list = BLOCK_LIST_PROGRAM) {
  Host().BlockSelSet(list, block, selected);
}
// Blocks `first` to `end` - 1; nothing when `end` is not above `first`. Does not commit.
void SelectBlocks(uint32_t first, uint32_t end, bool selected, BLOCK_LIST_E list = BLOCK_LIST_PROGRAM);

// The size of the user's image file in bytes; 0 when the host's text is no number.
uint32_t ImageFileBytes();
// Fills `destination` from the image, and returns whether all of it was delivered. Bytes that were not
// delivered stay as they were.
bool ImageBytesGet(uint64_t offset, std::span<uint8_t> destination);
