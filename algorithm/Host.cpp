/*
 * Wraps the host's services for the algorithms: printf-style text in fixed buffers, event-log
 * lines, errors with a source position, settings, block selection and the image file. Formatting
 * runs through FormatInto, whose result is the length actually stored, so that a Text can keep
 * appending at its own end. Errors go from Raise through RaiseOrPrint to ExcErrorMsg; RaiseOrPrint
 * may return to its caller, Raise does not.
 */
#include "include/Host.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

// The buffer must have room for at least the terminator. vsnprintf answers with the length it
// wanted, so a cut text is clamped: 14 characters wanted in a buffer of 10 count as 9.
size_t FormatInto(std::span<char> buffer, const char* format, va_list arguments) {
  const int wanted = std::vsnprintf(buffer.data(), buffer.size(), format, arguments);
  return wanted < 0 ? 0 : std::min(static_cast<size_t>(wanted), buffer.size() - 1);
}

Text& Text::AppendList(const char* format, va_list arguments) {
  m_size += FormatInto(std::span(m_chars).subspan(m_size), format, arguments);
  return *this;
}

Text& Text::Append(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  AppendList(format, arguments);
  va_end(arguments);
  return *this;
}

Text Format(const char* format, ...) {
  Text text;
  va_list arguments;
  va_start(arguments, format);
  text.AppendList(format, arguments);
  va_end(arguments);
  return text;
}

void Log(const char* format, ...) {
  Text line;
  va_list arguments;
  va_start(arguments, format);
  line.AppendList(format, arguments);
  va_end(arguments);
  Host().EvtLogPost(line);
}

Text SourceName(Where where) {
  const char* const last_slash = std::strrchr(where.file_name(), '/');
  return Format("..\\%s", last_slash != nullptr ? last_slash + 1 : where.file_name());
}

void RaiseOrPrint(HOST_ERROR_E code, const char* message, Where where) {
  ExcErrorMsg(code, static_cast<uint16_t>(where.line()), SourceName(where), message);
}

void Raise(HOST_ERROR_E code, const char* message, Where where) {
  RaiseOrPrint(code, message, where);
  std::terminate();  // only a host that breaks its contract gets here
}

std::optional<uint32_t> Setting(const char* name) {
  uint32_t value = 0;
  if (!Host().SFValueGet(name, &value)) return std::nullopt;
  return value;
}

void SelectBlocks(uint32_t first, uint32_t end, bool selected, BLOCK_LIST_E list) {
  for (uint32_t block = first; block < end; ++block) SelectBlock(block, selected, list);
}

uint32_t ImageFileBytes() {
  const char* const text = Host().ParamStrGet(PARAM_STR_IMAGE_SIZE);
  if (text == nullptr) return 0;
  // A number beyond 32 bits becomes UINT32_MAX instead of wrapping; text without digits gives 0.
  return static_cast<uint32_t>(std::min<unsigned long long>(std::strtoull(text, nullptr, 10), UINT32_MAX));
}

bool ImageBytesGet(uint64_t offset, std::span<uint8_t> destination) {
  // The host takes a 32-bit offset, so the cast below would turn a larger one into a wrong
  // position.
  if (offset > UINT32_MAX) return false;
  void* buffer = destination.data();
  const auto length = static_cast<uint32_t>(destination.size());
  return Host().ImageBufGet(static_cast<uint32_t>(offset), &buffer, length) >= length;
}
