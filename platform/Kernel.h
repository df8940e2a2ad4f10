// The calls that the module makes to the OSE kernel.
#pragma once

#include <cstddef>
#include <cstdint>

namespace os {

using Process = uint32_t;  // a process, or a block of processes
using SignalNumber = uint32_t;

// The first word of every signal.
struct Signal {
  SignalNumber number;
};

inline constexpr SignalNumber kAnySignal = 0;
inline constexpr SignalNumber kAttachSignal = 252;

// Creates a process in the caller's block. It runs once it is started.
Process create_process(const char* name, void (*entry)(), uint32_t stack_bytes, uint32_t priority);
void start(Process process);
// Suspends a process; `file` and `line` tell a debugger who did it.
void stop(Process process, const char* file, uint32_t line);
// Ends a process, or every process of a block. Does not return if that includes the caller.
void kill_proc(Process process);
// Asks for a kAttachSignal when `process` ends.
void attach(Process process);
Process current_process();
// The block that `process` belongs to.
Process get_bid(Process process);

// A signal belongs to one process at a time: from alloc or receive until send or free_buf.
Signal* alloc(size_t bytes, SignalNumber number);
void send(Signal* signal, Process to);
// Waits for the oldest signal with the number `wanted`; others stay queued.
Signal* receive(SignalNumber wanted);
Process sender(const Signal* signal);
void free_buf(Signal* signal);

void delay(uint32_t milliseconds);

}  // namespace os

// Writes trace text to the debug console.
extern "C" [[gnu::format(printf, 1, 2)]] int dbgprintf(const char* format, ...);
