/*
 * Runs the simulated processes as threads that pass one turn between them, so that a single thread
 * at a time works on the kernel's data. A call that may change who should run goes through
 * Reschedule: Dispatch names the next process in m_running, and the caller sleeps in AwaitTurn
 * until it is named again. Signals are heap blocks that m_senders tracks from Allocate to Free,
 * while a process's queue holds pointers to those delivered to it. The functions in namespace os
 * forward to the kernel in the_kernel.
 */
#include "sim/Kernel.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace sim {
namespace {

constexpr uint32_t kHostPriority = 32;

// Unwinds a killed process out of the kernel call that it was in.
struct Killed {};

Kernel* the_kernel = nullptr;

}  // namespace

std::deque<os::Signal*>::iterator Kernel::Process::Oldest(os::SignalNumber wanted) {
  return std::ranges::find_if(
      queue, [&](const os::Signal* signal) { return wanted == os::kAnySignal || signal->number == wanted; });
}

bool Kernel::Process::IsReady() {
  // A killed process counts as ready even when stopped or waiting, since it needs a turn to
  // unwind.
  return !ended && (killed || (started && (!awaited || Oldest(*awaited) != queue.end())));
}

Kernel::Kernel() {
  Process& host = m_processes.emplace_back();
  host.id = 1;
  // Blocks are numbered from 0x1000 and processes from 1, so Kill can take either in one argument.
  host.block = m_next_block++;
  host.name = "host";
  host.priority = kHostPriority;
  host.started = true;
  m_running = &host;
  the_kernel = this;
}

Kernel::~Kernel() {
  for (Process& process : m_processes) process.killed = &process != &Host();
  // The killed outrank the host, so this returns only after they have unwound; the joins below
  // then have nothing to wait for but the threads' last steps.
  Reschedule();
  for (Process& process : m_processes) {
    if (process.thread.joinable()) process.thread.join();
  }
  while (!m_senders.empty()) Free(m_senders.begin()->first);
  the_kernel = nullptr;
}

// ---- Processes ----

void Kernel::Load(const char* name, void (*entry)(), uint32_t priority) {
  Start(Create(name, entry, priority, m_next_block++));
}

std::optional<os::Process> Kernel::Hunt(std::string_view name) const {
  for (const Process& process : m_processes) {
    if (!process.ended && process.name == name) return process.id;
  }
  return std::nullopt;
}

os::Process Kernel::Create(const char* name, void (*entry)(), uint32_t priority, os::Process block) {
  Process& process = m_processes.emplace_back();
  // The id is the position plus 1, which Find relies on. Ended processes therefore stay in the
  // deque, and its growth leaves the references held by the threads valid.
  process.id = static_cast<os::Process>(m_processes.size());
  process.block = block;
  process.name = name;
  process.priority = priority;
  process.thread = std::thread([this, &process, entry] { Live(process, entry); });
  return process.id;
}

void Kernel::Live(Process& self, void (*entry)()) {
  try {
    // Inside the try, because a process killed before its first turn unwinds from here without
    // running `entry`.
    AwaitTurn(self);
    entry();
  } catch (const Killed&) {
  }
  self.ended = true;
  for (const os::Process watcher : self.attached) {
    Deliver(Allocate(sizeof(os::Signal), os::kAttachSignal), watcher);
  }
  // Dispatch and not Reschedule: an ended process is not chosen again, so waiting for a turn would
  // block this thread for good.
  Dispatch();
}

void Kernel::Start(os::Process process) {
  Find(process).started = true;
  Reschedule();
}

void Kernel::Stop(os::Process process) {
  Find(process).started = false;
  Reschedule();
}

void Kernel::Kill(os::Process process_or_block) {
  for (Process& process : m_processes) {
    if (process.id == process_or_block || process.block == process_or_block) process.killed = true;
  }
  Reschedule();
}

void Kernel::Attach(os::Process process) { Find(process).attached.push_back(Current()); }

// ---- Scheduling ----

// Hands the processor to the most urgent process that is ready; the killed come first.
void Kernel::Dispatch() {
  // Adding 1 keeps priority 0 behind the killed, which rank 0. Among equals the strict comparison
  // below favours the host, then the process created first.
  const auto rank = [](const Process& process) { return process.killed ? 0 : process.priority + 1; };
  Process* next = &Host();
  for (Process& process : m_processes) {
    if (process.IsReady() && rank(process) < rank(*next)) next = &process;
  }
  const std::lock_guard lock(m_lock);
  m_running = next;
  m_turn.notify_all();
}

void Kernel::AwaitTurn(Process& self) {
  std::unique_lock lock(m_lock);
  // If Dispatch chose the caller again, the condition already holds and it carries on at once.
  m_turn.wait(lock, [&] { return m_running == &self; });
  if (self.killed) throw Killed();
}

void Kernel::Reschedule() {
  Process& self = *m_running;
  Dispatch();
  AwaitTurn(self);
}

// ---- Signals ----

os::Signal* Kernel::Allocate(size_t bytes, os::SignalNumber number) {
  auto* const signal = static_cast<os::Signal*>(std::calloc(1, std::max(bytes, sizeof(os::Signal))));
  if (signal == nullptr) throw std::bad_alloc();
  signal->number = number;
  // The allocating process counts as sender until Deliver records the one that sends.
  m_senders[signal] = Current();
  return signal;
}

void Kernel::Free(const os::Signal* signal) {
  if (m_senders.erase(signal) == 0) throw std::logic_error("free_buf of something that is no signal");
  std::free(const_cast<os::Signal*>(signal));
}

void Kernel::Deliver(os::Signal* signal, os::Process to) {
  m_senders.at(signal) = Current();
  // An ended process will not receive again, so its signal is freed here.
  Find(to).ended ? Free(signal) : Find(to).queue.push_back(signal);
}

void Kernel::Send(os::Signal* signal, os::Process to) {
  Deliver(signal, to);
  Reschedule();
}

os::Signal* Kernel::Receive(os::SignalNumber wanted) {
  Process& self = *m_running;
  self.awaited = wanted;
  // Runs even if a wanted signal is already queued, so more urgent processes go first. Dispatch
  // starts from the host without asking whether it is ready, so the host can come back with no
  // signal and gets null.
  Reschedule();
  self.awaited.reset();
  const auto oldest = self.Oldest(wanted);
  if (oldest == self.queue.end()) return nullptr;
  os::Signal* const signal = *oldest;
  self.queue.erase(oldest);
  return signal;
}

}  // namespace sim

namespace os {

using sim::the_kernel;

Process create_process(const char* name, void (*entry)(), uint32_t /*stack_bytes*/, uint32_t priority) {
  return the_kernel->Create(name, entry, priority, get_bid(current_process()));
}
void start(Process process) { the_kernel->Start(process); }
void stop(Process process, const char* /*file*/, uint32_t /*line*/) { the_kernel->Stop(process); }
void kill_proc(Process process) { the_kernel->Kill(process); }
void attach(Process process) { the_kernel->Attach(process); }
Process current_process() { return the_kernel->Current(); }
Process get_bid(Process process) { return the_kernel->BlockOf(process); }

Signal* alloc(size_t bytes, SignalNumber number) { return the_kernel->Allocate(bytes, number); }
void send(Signal* signal, Process to) { the_kernel->Send(signal, to); }
Signal* receive(SignalNumber wanted) { return the_kernel->Receive(wanted); }
Process sender(const Signal* signal) { return the_kernel->Sender(signal); }
void free_buf(Signal* signal) { the_kernel->Free(signal); }

}  // namespace os
