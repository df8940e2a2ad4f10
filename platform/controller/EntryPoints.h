// The kernel's entry points, which the module leaves unresolved; dbgprintf (platform/Kernel.h) is one
// more. These declarations are our own. Whoever links the module to a kernel must check them against it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/Kernel.h"

namespace kernel {
extern "C" {

os::Process create_process(const char* name, void (*entry)(), uint32_t stack_bytes, uint32_t priority);
void start(os::Process process);
void stop(os::Process process, const char* file, uint32_t line);
void kill_proc(os::Process process);
void attach(os::Process process);
os::Process current_process();
os::Process get_bid(os::Process process);

os::Signal* alloc(size_t bytes, os::SignalNumber number);
void send(os::Signal* signal, os::Process to);
// `selection` is a count and then that many signal numbers. A count of 0 selects every signal.
os::Signal* receive(const os::SignalNumber* selection);
os::Process sender(const os::Signal* signal);
void free_buf(os::Signal* signal);

void delay(uint32_t milliseconds);

// Makes `array` the heap that the C runtime of the calling module allocates from.
void heap_init(void* array, size_t bytes);

}  // extern "C"
}  // namespace kernel
