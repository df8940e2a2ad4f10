// What the parts of the programmer write down while a job runs.
#pragma once

#include <cstdarg>
#include <string>
#include <vector>

namespace sim {

[[gnu::format(printf, 1, 2)]] std::string Print(const char* format, ...);
[[gnu::format(printf, 1, 0)]] std::string PrintList(const char* format, va_list arguments);

struct Journal {
  // Notes something that real hardware or firmware would not have taken. Only the first few are kept.
  [[gnu::format(printf, 2, 3)]] void Complain(const char* format, ...);
  // Adds a line to `trace`, if `tracing`.
  [[gnu::format(printf, 2, 3)]] void Trace(const char* format, ...);

  std::vector<std::string> event_log;  // one trailing line feed of each post is dropped
  std::string console;
  std::vector<std::string> complaints;

  // In order: the host's supply, pin, wait and mode calls with their arguments in decimal
  // ("Supply1Set 180 0"), "interrupts off" and "interrupts on", the processor's command and address
  // cycles ("command 90"; "address 00 00 40 00", DUT 0 first), and starts of the state machine
  // ("machine 100").
  std::vector<std::string> trace;
  bool tracing = false;
};

}  // namespace sim
