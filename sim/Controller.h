// The MPC8xx controller: its bus, its own registers, its clock, the module heap and the debug console.
// While one is switched on, the functions of platform/ (but for the kernel's) act on it.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/Bus.h"
#include "sim/Fpga.h"
#include "sim/Job.h"
#include "sim/Journal.h"
#include "sim/MemoryLedger.h"

namespace sim {

class Controller {
 public:
  static constexpr platform::Address kInternalMap = 0xFA200000;
  // What the board's start-up code has put into the FPGA's option register.
  static constexpr uint32_t kBoardWaitStates = 5;

  // Switches it on. Throws std::logic_error while another one is.
  Controller(const Job& job, Fpga& fpga, Journal& journal);
  Controller(const Controller&) = delete;
  Controller& operator=(const Controller&) = delete;
  ~Controller() { SwitchOff(); }
  void SwitchOff();

  // Each is one bus access.
  uint16_t Read16(platform::Address address) {
    return ReachesFpga(address) ? m_fpga.Read16(FpgaOffset(address)) : ReadTimer(address);
  }
  uint32_t Read32(platform::Address address) {
    return ReachesFpga(address) ? m_fpga.Read32(FpgaOffset(address)) : ReadInternal(address);
  }
  void Write16(platform::Address address, uint16_t value) {
    ReachesFpga(address) ? m_fpga.Write16(FpgaOffset(address), value) : BusError(address);
  }
  void Write32(platform::Address address, uint32_t value) {
    ReachesFpga(address) ? m_fpga.Write32(FpgaOffset(address), value) : WriteInternal(address, value);
  }
  // Of registers and block RAM together.
  uint64_t fpga_accesses() const { return m_fpga_accesses; }

  // Lets simulated time go by.
  void Wait(uint64_t microseconds);
  uint64_t clock_us() const { return m_clock_us; }

  bool EnableInterrupts(bool enable);
  bool interrupts_enabled() const { return m_interrupts_enabled; }

  void ConsoleWrite(std::string_view text);
  MemoryLedger& heap() { return m_heap; }
  Journal& journal() { return m_journal; }

 private:
  static uint32_t FpgaOffset(platform::Address address) {
    return static_cast<uint32_t>(address - Fpga::kBase);
  }

  bool ReachesFpga(platform::Address address) {
    if (address - Fpga::kBase >= Fpga::kWindowBytes) return false;
    ++m_fpga_accesses;
    return true;
  }

  // The controller's own registers. Out of line, to keep an access to the FPGA small.
  [[gnu::noinline]] uint16_t ReadTimer(platform::Address address);
  [[gnu::noinline]] uint32_t ReadInternal(platform::Address address);
  [[gnu::noinline]] void WriteInternal(platform::Address address, uint32_t value);
  [[gnu::noinline]] void BusError(platform::Address address);
  uint32_t& MemoryControllerRegister(platform::Address address);

  Fpga& m_fpga;
  uint64_t m_fpga_accesses = 0;
  Journal& m_journal;
  const bool m_echo_console;
  std::array<uint32_t, 16> m_chip_selects = {};  // base and option register of each
  uint32_t m_nowhere = 0;
  uint16_t m_timer = 0xFFFB;  // about to wrap, which the module must survive
  uint64_t m_clock_us = 0;
  bool m_interrupts_enabled = true;
  MemoryLedger m_heap{0, 0};
};

}  // namespace sim
