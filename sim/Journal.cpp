/*
 * Turns printf-style calls into strings and appends them to the journal's lists.
 */
#include "sim/Journal.h"

#include <algorithm>
#include <cstdio>

namespace sim {
namespace {

constexpr size_t kComplaintsKept = 20;

}  // namespace

std::string PrintList(const char* format, va_list arguments) {
  // Measuring uses up an argument list, so it works on a copy and leaves `arguments` for the real
  // pass.
  va_list measured;
  va_copy(measured, arguments);
  // A formatting error gives a negative length, which becomes an empty text.
  std::string text(static_cast<size_t>(std::max(0, std::vsnprintf(nullptr, 0, format, measured))), '\0');
  va_end(measured);
  std::vsnprintf(text.data(), text.size() + 1, format, arguments);
  return text;
}

std::string Print(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::string text = PrintList(format, arguments);
  va_end(arguments);
  return text;
}

void Journal::Complain(const char* format, ...) {
  // Later complaints are dropped, so the first ones survive.
  if (complaints.size() >= kComplaintsKept) return;
  va_list arguments;
  va_start(arguments, format);
  complaints.push_back(PrintList(format, arguments));
  va_end(arguments);
}

void Journal::Trace(const char* format, ...) {
  if (!tracing) return;
  va_list arguments;
  va_start(arguments, format);
  trace.push_back(PrintList(format, arguments));
  va_end(arguments);
}

}  // namespace sim
