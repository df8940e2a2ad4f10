// The NAND FPGA at register level, and the four sockets behind it.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>

#include "include/Dut.h"
#include "include/FpgaRegisters.h"
#include "sim/Job.h"
#include "sim/Journal.h"
#include "sim/NandChip.h"
#include "sim/StateMachine.h"

namespace sim {

class Fpga {
 public:
  static constexpr platform::Address kBase = 0xFA400000;
  static constexpr uint32_t kWindowBytes = 0x100000;

  // The offsets that the module learns from the host.
  static constexpr uint32_t RegisterOffset(uint32_t index) { return kIndexedRegisters + 4 * index; }
  static constexpr uint32_t kCompareData = 0x200;
  static constexpr uint32_t kCompareMask = 0x204;
  static constexpr uint32_t kGangPort = 0x20000;
  static constexpr uint32_t kSingleSocketPort = 0x30000;

  Fpga(const Job& job, const Records& records, Journal& journal);

  // ---- The processor's side, by offset from the base. Page traffic is decoded first, and inline ----

  uint16_t Read16(uint32_t offset) { return offset == kGangPort ? GangRead() : ReadRegister16(offset); }

  void Write16(uint32_t offset, uint16_t value) {
    if (offset == kCompareData) {
      At(kCompareData) = value;
    } else if (offset == kGangPort && m_plain_data_cycles) {
#pragma GCC unroll 4
      for (NandDie* const die : m_listening) {
        if (die != nullptr) die->Write(value, m_swap);
      }
    } else {
      WriteRegister16(offset, value);
    }
  }

  uint32_t Read32(uint32_t offset) {
    return IsMemory(offset) ? MemoryWord(offset) | StuckAt(offset) : ReadRegister32(offset);
  }

  void Write32(uint32_t offset, uint32_t value) {
    if (!IsMemory(offset)) return WriteRegister32(offset, value);
    uint8_t* const word = m_memory.data() + (offset - fpga::kBlockRam0);
    word[0] = static_cast<uint8_t>(value >> 24);
    word[1] = static_cast<uint8_t>(value >> 16);
    word[2] = static_cast<uint8_t>(value >> 8);
    word[3] = static_cast<uint8_t>(value);
  }

  // ---- The host's side ----

  // A register of either width, by offset, without a bus access.
  uint32_t Peek(uint32_t offset) const { return m_registers.at(offset / 4); }
  void ReplaceBits(fpga::RegisterIndex index, uint32_t field, uint32_t value);
  DutMask ActiveDuts() const { return m_active; }

  // Takes all chips out and puts these in.
  void Insert(const Sockets& sockets);
  // Null for an empty socket.
  const NandChip* Chip(Dut dut) const { return m_chips.at(dut).get(); }
  void SetPower(bool on);
  bool powered() const { return m_powered; }
  void SetPin(PIN_NAME_E pin, PIN_LEVEL_E level);
  // A timed wait, in which every chip finishes what it is doing.
  void LetChipsFinish() { ForEachDie(&NandDie::FinishOperation); }

 private:
  static constexpr uint32_t kIndexedRegisters = 0x100;
  static constexpr uint32_t kBlockRamBytes = 4 * fpga::kBlockRamWords;

  uint32_t& At(uint32_t offset) { return m_registers[offset / 4]; }
  uint32_t& Register(uint32_t index) { return At(RegisterOffset(index)); }
  uint32_t StuckAt(uint32_t offset) const { return offset == m_stuck.offset ? m_stuck.bits : 0; }
  bool IsMemory(uint32_t offset) const {
    return offset - fpga::kBlockRam0 < m_memory_bytes && offset % 4 == 0;
  }

  uint32_t MemoryWord(uint32_t offset) const {
    const uint8_t* const word = m_memory.data() + (offset - fpga::kBlockRam0);
    return uint32_t{word[0]} << 24 | word[1] << 16 | word[2] << 8 | word[3];
  }

  uint16_t ReadCycle(Dut dut) {
    const uint16_t word = m_listening[dut] != nullptr ? m_listening[dut]->Read(m_swap) : nand::kFloatingBus;
    Register(fpga::kDutLatch + dut) = word;
    return word;
  }

  uint16_t GangRead() {
    const bool per_dut = (Register(fpga::kMode) & fpga::kPerDutCompare) != 0;
    const uint32_t compared = ~At(kCompareMask);
    uint32_t mismatches = 0;
#pragma GCC unroll 4
    for (Dut dut = 0; dut < kAllDuts.size(); ++dut) {
      const uint32_t expected = per_dut ? Register(fpga::kDutData + dut) : At(kCompareData);
      if (((ReadCycle(dut) ^ expected) & compared) != 0) mismatches |= DutBit(dut);
    }
    return static_cast<uint16_t>(mismatches & m_active);
  }

  // All that is not page traffic. Inlined, these would make every access pay for their stack frames.
  [[gnu::noinline]] uint16_t ReadRegister16(uint32_t offset);
  [[gnu::noinline]] uint32_t ReadRegister32(uint32_t offset);
  [[gnu::noinline]] void WriteRegister16(uint32_t offset, uint16_t value);
  [[gnu::noinline]] void WriteRegister32(uint32_t offset, uint32_t value);

  bool Decodes(uint32_t offset, uint32_t width);
  void Store(uint32_t offset, uint32_t value);
  void GangWrite(uint16_t value);
  uint16_t SingleSocketRead();
  void ControlMachine(uint32_t command);
  std::optional<StateMachine::Task> MachineTask();

  bool InLegacyMode() { return (Register(fpga::kLegacyControl) & fpga::kNandLegacyMode) != 0; }
  bool CommandLatched() {
    return Register(fpga::kControl) & (InLegacyMode() ? fpga::kLegacyCle : m_cle_line);
  }
  bool AddressLatched() {
    return Register(fpga::kControl) & (InLegacyMode() ? fpga::kLegacyAle : m_ale_line);
  }
  NandDie* EnabledDie(Dut dut);
  void Rewire();
  void ForEachDie(void (NandDie::*action)());

  // Worked out anew whenever a register or pin that they depend on changes.
  PerDut<NandDie*> m_listening = {};
  DutMask m_active = 0;
  bool m_swap = false;
  bool m_plain_data_cycles = true;

  std::array<uint32_t, kCompareMask / 4 + 1> m_registers = {};
  std::array<uint8_t, fpga::kBlockRam2 + kBlockRamBytes - fpga::kBlockRam0> m_memory = {};
  uint32_t m_memory_bytes = 0;  // as far as this FPGA has them
  StateMachine m_machine;
  const StuckBits m_stuck;

  Journal& m_journal;
  const ChipType m_chip_type;
  uint32_t m_cle_line = 0;
  uint32_t m_ale_line = 0;
  PerDut<std::unique_ptr<NandChip>> m_chips;
  std::bitset<256> m_low_pins;
  bool m_powered = false;
};

}  // namespace sim
