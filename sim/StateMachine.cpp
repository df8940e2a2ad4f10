#include "sim/StateMachine.h"

#include <algorithm>
#include <bit>

namespace sim {
namespace {

using Task = StateMachine::Task;

constexpr uint32_t kStatusPolls = 1000;
constexpr uint32_t kMostBitErrors = 15;
constexpr int kBitErrorFieldBits = 4;
constexpr int kOverflowShift = 4;

bool IsWide(const Task& task) { return (task.config & fpga::kWidth16) != 0; }

void Send(const Task& task, Dut dut, uint8_t command) {
  if (task.dies[dut] != nullptr) task.dies[dut]->Command(command);
}

void SendWithAddress(const Task& task, Dut dut, uint8_t command) {
  if (task.dies[dut] == nullptr) return;
  task.dies[dut]->Command(command);
  for (uint32_t cycle = 0; cycle < (task.config & fpga::kAddressCyclesField); ++cycle) {
    task.dies[dut]->Address(static_cast<uint8_t>(task.address[cycle] >> (8 * dut)));
  }
}

uint16_t Receive(const Task& task, Dut dut) {
  return task.dies[dut] != nullptr ? task.dies[dut]->Read(task.swap) : nand::kFloatingBus;
}

uint32_t CountBitErrors(const Task& task, Dut dut) {
  const bool wide = IsWide(task);
  const uint32_t compared = (wide ? 0xFFFFu : 0xFFu) & ~uint32_t{task.compare_mask};
  uint32_t errors = 0;
  for (size_t at = 0; at < task.data.size(); at += wide ? 2 : 1) {
    const uint32_t expected = wide ? task.data[at] << 8 | task.data[at + 1] : task.data[at];
    errors += std::popcount((Receive(task, dut) ^ expected) & compared);
  }
  return errors;
}

}  // namespace

void StateMachine::Program(const Task& task) {
  const ConstBytes cells = InCellOrder(task);
  DutMask passed = 0;
  for (const Dut dut : kAllDuts) {
    if (!HasDut(task.active, dut)) continue;
    SendWithAddress(task, dut, nand::kProgram);
    if (task.dies[dut] != nullptr) task.dies[dut]->WriteAll(cells);
    Send(task, dut, nand::kProgramConfirm);
    if (Await(task, dut, task.ready_bit | nand::kStatusWritable | nand::kStatusFailed)) passed |= DutBit(dut);
  }
  if (task.config & fpga::kInterleavedVerify) CompareOn(passed, task);
}

void StateMachine::Compare(const Task& task) { CompareOn(task.active, task); }

void StateMachine::CompareOn(DutMask duts, const Task& task) {
  const ConstBytes cells = InCellOrder(task);
  m_compare_result = m_bit_errors = 0;
  for (const Dut dut : kAllDuts) {
    if (!HasDut(duts, dut)) continue;
    SendWithAddress(task, dut, nand::kRead);
    if (task.config & fpga::kTwoCycleRead) Send(task, dut, nand::kReadConfirm);
    if (!Await(task, dut, task.ready_bit)) continue;
    Send(task, dut, nand::kRead);
    if (task.dies[dut] != nullptr && task.dies[dut]->ReadIfEqual(cells)) continue;

    const uint32_t errors = CountBitErrors(task, dut);
    if (errors != 0) m_compare_result |= DutBit(dut);
    if (errors > kMostBitErrors) m_compare_result |= DutBit(dut) << kOverflowShift;
    m_bit_errors |= std::min(errors, kMostBitErrors) << (kBitErrorFieldBits * dut);
  }
}

// Polls until the judged bits say ready, writable and passed. Whatever else they say ends as a time-out.
bool StateMachine::Await(const Task& task, Dut dut, uint16_t judged_bits) {
  const uint16_t good = task.ready_bit | nand::kStatusWritable;
  Send(task, dut, nand::kStatus);
  for (uint32_t poll = 0; poll < kStatusPolls; ++poll) {
    if (((Receive(task, dut) ^ good) & judged_bits) == 0) return true;
  }
  m_status |= DutBit(dut) << fpga::kDutTimeoutShift;
  return false;
}

// Cells hold a word low byte first, so swapped words arrive there in the buffer's own order.
ConstBytes StateMachine::InCellOrder(const Task& task) {
  if (!IsWide(task) || task.swap) return task.data;
  m_exchanged.resize(task.data.size());
  for (size_t at = 0; at < task.data.size(); ++at) m_exchanged[at] = task.data[at ^ 1];
  return m_exchanged;
}

}  // namespace sim
