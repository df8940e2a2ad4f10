// The accelerated FPGA's state machine, which programs or compares a whole page on all DUTs by itself.
// It finishes within the write that starts it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "bbm/Bytes.h"
#include "include/Dut.h"
#include "sim/NandDie.h"

namespace sim {

class StateMachine {
 public:
  // The FPGA's registers and memories as they stand at the start.
  struct Task {
    DutMask active;
    PerDut<NandDie*> dies;  // null: no die listens
    uint32_t config;
    std::array<uint32_t, fpga::kAddressSlotWords> address;
    ConstBytes data;  // the counted words, each high byte first
    bool swap;
    uint16_t compare_mask;
    uint16_t ready_bit;
  };

  void Program(const Task& task);
  void Compare(const Task& task);
  void Reset() { m_status = m_compare_result = m_bit_errors = 0; }

  uint32_t status() const { return m_status; }
  uint32_t compare_result() const { return m_compare_result; }
  uint32_t bit_errors() const { return m_bit_errors; }

 private:
  void CompareOn(DutMask duts, const Task& task);
  bool Await(const Task& task, Dut dut, uint16_t judged_bits);
  ConstBytes InCellOrder(const Task& task);

  uint32_t m_status = 0;
  uint32_t m_compare_result = 0;
  uint32_t m_bit_errors = 0;
  std::vector<uint8_t> m_exchanged;
};

}  // namespace sim
