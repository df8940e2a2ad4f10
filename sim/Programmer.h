// The whole programmer, with the module loaded into it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "include/FlashAlg64.h"
#include "sim/Controller.h"
#include "sim/ErasedMemory.h"
#include "sim/Fpga.h"
#include "sim/HostFirmware.h"
#include "sim/Job.h"
#include "sim/Journal.h"
#include "sim/Kernel.h"

namespace sim {

// Bytes of the module's three memories.
struct MemoryUse {
  size_t pool = 0;
  size_t heap = 0;
  size_t host = 0;
};

// The module has one set of statics, so only one programmer can have it loaded at a time. One that has
// unloaded it can still be inspected.
class Programmer {
 public:
  // Puts the job's devices into the sockets, loads the module and does the handshake.
  explicit Programmer(Job job);
  Programmer(const Programmer&) = delete;
  Programmer& operator=(const Programmer&) = delete;
  ~Programmer() { Unload(); }

  // The whole job: Initialize, power-up, the steps, power-down and Unload. Answers Passed().
  bool Run();

  // ---- Step by step. False: the job is cut short; raised() or result() says why ----

  bool Initialize();
  bool PowerUp();
  bool Do(Step step);
  bool PowerDown();
  // Calls into the module as the host does: a raise ends `call` and is noted.
  bool Call(const std::function<void()>& call);

  // Exchanges the devices while the power is off. Failures, the result and the raise are forgotten.
  void Insert(const Sockets& sockets);
  // Settings and host faults may be changed at any time; a changed image needs host().LoadImage().
  Job& job() { return m_job; }

  // Sends LM_ALG_DESTRUCT_SIG, and answers whether it was acknowledged.
  bool DestroyAlgorithm();
  // Destroys the algorithm and ends the module's processes.
  void Unload();

  // ---- The outcome ----

  // A socket passes when it has not failed and the job was not cut short.
  bool Passed(uint32_t socket) const;
  bool Passed() const;
  bool cut_short() const { return m_cut_short; }
  // "socket 1: pass" or "socket 2: FAIL (verify, block 42, page 0)", a line for each socket in use.
  std::string Verdicts() const;
  // The first raise that reached the host, and the first result other than RESULT_PASS.
  const std::optional<Raised>& raised() const { return m_raised; }
  OP_RESULT_E result() const { return m_result; }
  // The image blocks that the last complete read gave; empty before that.
  ConstBytes read_back() const;
  // Throws std::out_of_range for an empty socket.
  const NandChip& chip(uint32_t socket) const;
  // The pool is looked at between calls into the module.
  MemoryUse PeakMemory() { return {m_peak_pool, m_controller.heap().peak(), m_host.memory().peak()}; }
  // What the algorithm did not give back when it was destroyed.
  const MemoryUse& leftovers() const { return m_leftovers; }

  // ---- The parts ----

  // Null once it is destroyed, or when the module did not answer the handshake.
  FlashAlg64* algorithm() const { return m_algorithm; }
  Journal& journal() { return m_journal; }
  HostFirmware& host() { return m_host; }
  Fpga& fpga() { return m_fpga; }
  Controller& controller() { return m_controller; }
  Kernel& kernel() { return m_kernel.value(); }

 private:
  using ChunkOperation = OP_RESULT_E (AlgImagePaging::*)(ImagePageInfo&);

  os::Signal* Ask(os::Signal* request);
  void Handshake();
  void RunPowerCycle();
  OP_RESULT_E Perform(Step step);
  OP_RESULT_E WalkChunks(ChunkOperation operation, HOST_OP_E current, Bytes memory);
  OP_RESULT_E Read();

  Job m_job;
  Records m_records;
  const DeviceDefinition m_replaced_device;
  Journal m_journal;
  Fpga m_fpga;
  Controller m_controller;
  HostFirmware m_host;
  std::optional<Kernel> m_kernel;
  FlashAlg64* m_algorithm = nullptr;

  bool m_power_up_begun = false;
  bool m_cut_short = false;
  std::optional<Raised> m_raised;
  OP_RESULT_E m_result = RESULT_PASS;
  std::unique_ptr<ErasedMemory> m_read_back;
  size_t m_peak_pool = 0;
  MemoryUse m_leftovers;
};

}  // namespace sim
