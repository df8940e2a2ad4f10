/*
 * Simulates the controller behind the platform functions, which reach the one that is switched on
 * through the_controller. Accesses in the FPGA window go to the Fpga; the rest end at the timer
 * counter or the chip-select registers, or are journalled as bus errors. The clock moves only in
 * Wait, the timer only when it is read. A controller must be on before the module runs; HeapFree
 * and dbgprintf also work with none.
 */
#include "sim/Controller.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <utility>

#include "include/ControllerRegisters.h"
#include "platform/Heap.h"
#include "platform/Kernel.h"
#include "platform/Processor.h"

namespace sim {
namespace {

constexpr uint32_t kPartAndMaskNumber = 0x0502;  // the low half of IMMR
constexpr uint32_t kProcessorVersion = 0x00500000;
constexpr uint32_t kValid16BitBank = 0x801;    // in a base register
constexpr uint32_t kOneMegabyte = 0xFFF00900;  // in an option register
constexpr size_t kHeapBlockOverhead = 8;

Controller* the_controller = nullptr;

}  // namespace

Controller::Controller(const Job& job, Fpga& fpga, Journal& journal)
    : m_fpga(fpga), m_journal(journal), m_echo_console(job.echo_console) {
  if (the_controller != nullptr) throw std::logic_error("the module is still loaded in another programmer");
  if (job.chip_select) {
    MemoryControllerRegister(kInternalMap + mpc8xx::BaseRegister(*job.chip_select)) =
        Fpga::kBase | kValid16BitBank;
    MemoryControllerRegister(kInternalMap + mpc8xx::OptionRegister(*job.chip_select)) =
        kOneMegabyte | kBoardWaitStates << mpc8xx::kWaitStatesShift;
  }
  the_controller = this;
}

void Controller::SwitchOff() {
  // May run twice, by hand and from the destructor. Another controller may be on by then, and it
  // must stay registered.
  if (the_controller == this) the_controller = nullptr;
}

uint16_t Controller::ReadTimer(platform::Address address) {
  if (address != mpc8xx::kCpmTimerCounter) BusError(address);
  // Each read advances the counter, so a loop polling it makes progress without Wait. From 0xFFFB,
  // the fifth read returns 0xFFFF and the sixth 0.
  return m_timer++;
}

uint32_t Controller::ReadInternal(platform::Address address) { return MemoryControllerRegister(address); }

void Controller::WriteInternal(platform::Address address, uint32_t value) {
  MemoryControllerRegister(address) = value;
}

uint32_t& Controller::MemoryControllerRegister(platform::Address address) {
  // An address below the first base register wraps to a huge offset, so one upper bound rejects
  // both sides. Offsets 0 to 60 in steps of 4 pass.
  const platform::Address offset = address - kInternalMap - mpc8xx::BaseRegister(0);
  if (offset % 4 == 0 && offset / 4 < m_chip_selects.size()) return m_chip_selects[offset / 4];
  BusError(address);
  // The caller needs a reference even after a bus error. A stray write lands here, and a later
  // stray read returns it.
  return m_nowhere;
}

void Controller::BusError(platform::Address address) {
  m_journal.Complain("bus error at 0x%llX", static_cast<unsigned long long>(address));
}

void Controller::Wait(uint64_t microseconds) {
  m_clock_us += microseconds;
  m_fpga.LetChipsFinish();
}

bool Controller::EnableInterrupts(bool enable) {
  m_journal.Trace("interrupts %s", enable ? "on" : "off");
  // InterruptLock relies on the previous state to decide whether to switch interrupts on again.
  return std::exchange(m_interrupts_enabled, enable);
}

void Controller::ConsoleWrite(std::string_view text) {
  m_journal.console += text;
  if (m_echo_console) std::fwrite(text.data(), 1, text.size(), stderr);
}

}  // namespace sim

namespace platform {

using sim::the_controller;

uint16_t Read16(Address address) { return the_controller->Read16(address); }
uint32_t Read32(Address address) { return the_controller->Read32(address); }
void Write16(Address address, uint16_t value) { the_controller->Write16(address, value); }
void Write32(Address address, uint32_t value) { the_controller->Write32(address, value); }

uint32_t ImmrGet() { return sim::Controller::kInternalMap | sim::kPartAndMaskNumber; }
uint32_t PvrGet() { return sim::kProcessorVersion; }
bool InterruptsEnable(bool enable) { return the_controller->EnableInterrupts(enable); }
void Spin(uint32_t) {}
// The cast wraps the 64-bit clock after about 71.6 simulated minutes, as the 32-bit interface
// promises.
uint32_t ClockUS() { return static_cast<uint32_t>(the_controller->clock_us()); }

void DataCacheLineFlush(Address address) {
  the_controller->journal().Trace("flush %llX", static_cast<unsigned long long>(address));
}

// Only the array's size is used.
void HeapSetUp(std::span<uint8_t> array) { the_controller->heap() = {array.size(), sim::kHeapBlockOverhead}; }
void* HeapAlloc(size_t bytes) { return the_controller->heap().Take(bytes); }

// A static of the module may give its block back after the controller that it came from has gone.
void HeapFree(void* block) {
  if (the_controller == nullptr || !the_controller->heap().GiveBack(block)) std::free(block);
}

}  // namespace platform

// Widened before multiplying: 5,000,000 ms is 5,000,000,000 us, too much for 32 bits.
void os::delay(uint32_t milliseconds) { sim::the_controller->Wait(uint64_t{milliseconds} * 1000); }

int dbgprintf(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const std::string text = sim::PrintList(format, arguments);
  va_end(arguments);
  if (sim::the_controller != nullptr) sim::the_controller->ConsoleWrite(text);
  return static_cast<int>(text.size());
}
