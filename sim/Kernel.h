// The OSE kernel, as far as the module uses it. While one lives, the calls of platform/Kernel.h act on it.
//
// Each process is a thread, and only the most urgent one that is ready runs. The thread that made the
// kernel is the host's process and the least urgent: whenever it runs, all others have done what they can.
#pragma once

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/Kernel.h"

namespace sim {

class Kernel {
 public:
  Kernel();
  Kernel(const Kernel&) = delete;
  Kernel& operator=(const Kernel&) = delete;
  // Kills every process that is left.
  ~Kernel();

  // Starts a module's main process in a block of its own.
  void Load(const char* name, void (*entry)(), uint32_t priority);
  // The living process of this name.
  std::optional<os::Process> Hunt(std::string_view name) const;
  // Those that were allocated and not yet freed.
  size_t signals_in_use() const { return m_senders.size(); }

  // ---- What the calls of platform/Kernel.h do ----

  os::Process Create(const char* name, void (*entry)(), uint32_t priority, os::Process block);
  void Start(os::Process process);
  void Stop(os::Process process);
  void Kill(os::Process process_or_block);
  void Attach(os::Process process);
  os::Process Current() const { return m_running->id; }
  os::Process BlockOf(os::Process process) { return Find(process).block; }

  os::Signal* Allocate(size_t bytes, os::SignalNumber number);
  void Send(os::Signal* signal, os::Process to);
  // The host gets null in place of waiting for ever.
  os::Signal* Receive(os::SignalNumber wanted);
  os::Process Sender(const os::Signal* signal) const { return m_senders.at(signal); }
  void Free(const os::Signal* signal);

 private:
  struct Process {
    os::Process id = 0;
    os::Process block = 0;
    std::string name;
    uint32_t priority = 0;  // 0 is the most urgent
    bool started = false;
    bool killed = false;  // it has yet to unwind
    bool ended = false;
    std::optional<os::SignalNumber> awaited;
    std::deque<os::Signal*> queue;
    std::vector<os::Process> attached;
    std::thread thread;

    std::deque<os::Signal*>::iterator Oldest(os::SignalNumber wanted);
    bool IsReady();
  };

  Process& Find(os::Process id) { return m_processes.at(id - 1); }
  Process& Host() { return m_processes.front(); }
  void Live(Process& self, void (*entry)());
  void Deliver(os::Signal* signal, os::Process to);
  void Dispatch();
  void AwaitTurn(Process& self);
  void Reschedule();

  std::deque<Process> m_processes;
  std::map<const os::Signal*, os::Process> m_senders;
  os::Process m_next_block = 0x1000;

  // Only the running process touches the kernel, so the lock guards nothing but the hand-over.
  std::mutex m_lock;
  std::condition_variable m_turn;
  Process* m_running = nullptr;
};

}  // namespace sim
