/*
 * Forwards each os call to the kernel entry point of the same name. Only receive does more: it
 * turns one wanted number into the counted list that the kernel expects.
 */
#include "platform/Kernel.h"

#include "platform/controller/EntryPoints.h"

namespace os {

Process create_process(const char* name, void (*entry)(), uint32_t stack_bytes, uint32_t priority) {
  return kernel::create_process(name, entry, stack_bytes, priority);
}

void start(Process process) { kernel::start(process); }
void stop(Process process, const char* file, uint32_t line) { kernel::stop(process, file, line); }
void kill_proc(Process process) { kernel::kill_proc(process); }
void attach(Process process) { kernel::attach(process); }
Process current_process() { return kernel::current_process(); }
Process get_bid(Process process) { return kernel::get_bid(process); }

Signal* alloc(size_t bytes, SignalNumber number) { return kernel::alloc(bytes, number); }
void send(Signal* signal, Process to) { kernel::send(signal, to); }

Signal* receive(SignalNumber wanted) {
  // kAnySignal gives a count of 0, which selects every signal whatever the second entry holds;
  // kAttachSignal gives {1, 252}, so other signals stay queued.
  const SignalNumber selection[] = {wanted == kAnySignal ? 0u : 1u, wanted};
  return kernel::receive(selection);
}

Process sender(const Signal* signal) { return kernel::sender(signal); }
void free_buf(Signal* signal) { kernel::free_buf(signal); }

void delay(uint32_t milliseconds) { kernel::delay(milliseconds); }

}  // namespace os
