/*
 * Models the FPGA as an array of registers, a block RAM and, for each DUT, a pointer to the die
 * that hears the bus. Store applies a register value, has Rewire work out those pointers again
 * where the value affects them, and then decides whether gang writes may take the inline path in
 * the header. Other writes to the gang port become commands, addresses or data according to the
 * latch lines in the control register. Starting the state machine first packs registers and block
 * RAM into a checked task. Changes of chips, supplies and pins also end in Rewire.
 */
#include "sim/Fpga.h"

namespace sim {
namespace {

constexpr uint32_t kIndexedRegisterCount = 32;
constexpr int kRevisionShift = 24;
constexpr uint8_t kFirstRevisionWithBlockRam2 = 4;

// The pin's bit in the control register: the pin four above PIN_A0 gives 0x10. Any other pin gives
// 0, a mask that never reads as latched.
uint32_t AddressLine(PIN_NAME_E pin) { return pin >= PIN_A0 && pin <= PIN_A31 ? 1u << (pin - PIN_A0) : 0; }

// The access widths that a register takes, ORed; 0 where there is none.
uint32_t WidthsAt(uint32_t offset) {
  // At() divides by 4, so offset 0x101 would otherwise alias the register at 0x100.
  if (offset % 4 != 0) return 0;
  switch (offset) {
    case fpga::kScope:
    case Fpga::kCompareData:
    case Fpga::kCompareMask: return 16;
    case Fpga::RegisterOffset(fpga::kControl):
    case Fpga::RegisterOffset(fpga::kPinSetup):
    case Fpga::RegisterOffset(fpga::kVersion): return 32;
    case Fpga::RegisterOffset(fpga::kStrobeRoute): return 16 | 32;
    default: break;
  }
  if (offset >= fpga::kMachineControl && offset <= fpga::kBusyWait) return 32;
  // With 32 registers from 0x100, this accepts 0x100 to 0x17C, apart from those the switch has
  // already answered.
  return offset >= Fpga::RegisterOffset(0) && offset < Fpga::RegisterOffset(kIndexedRegisterCount) ? 16 : 0;
}

}  // namespace

Fpga::Fpga(const Job& job, const Records& records, Journal& journal)
    : m_stuck(job.stuck_bits.value_or(StuckBits{})), m_journal(journal), m_chip_type(records) {
  // The revision fills the top byte, so revision 4 contributes 0x04000000.
  Register(fpga::kVersion) = uint32_t{job.fpga.revision} << kRevisionShift | job.fpga.version;
  if (job.fpga.version == fpga::kVersionAccelerated || job.fpga.version == fpga::kVersionAcceleratedAlt) {
    const bool has_block_ram_2 = job.fpga.revision >= kFirstRevisionWithBlockRam2;
    // This stays 0 for other versions. Then no offset decodes as memory and MachineTask refuses to
    // start.
    m_memory_bytes = has_block_ram_2 ? sizeof m_memory : fpga::kBlockRam2 - fpga::kBlockRam0;
  }
  if (const StdNandParamsPins* const pins = records.definition.params) {
    m_cle_line = AddressLine(pins->pinCLE);
    m_ale_line = AddressLine(pins->pinALE);
  }
  // Write protect counts as asserted until the host drives the pin high.
  m_low_pins.set(PIN_WP);
}

// ---- Registers ----

bool Fpga::Decodes(uint32_t offset, uint32_t width) {
  // The widths are single bits, so a register marked 16 | 32 passes for either.
  if (WidthsAt(offset) & width) return true;
  m_journal.Complain("FPGA: no %u-bit register at offset 0x%X", width, offset);
  return false;
}

uint16_t Fpga::ReadRegister16(uint32_t offset) {
  if (offset == kSingleSocketPort) return SingleSocketRead();
  // Stuck bits are ORed in on reading and never stored, so internal uses of the register see the
  // value as written.
  return Decodes(offset, 16) ? static_cast<uint16_t>(At(offset) | StuckAt(offset)) : 0;
}

uint32_t Fpga::ReadRegister32(uint32_t offset) {
  // The three status values live in the state machine, not in the register array, so they are
  // answered before the ordinary lookup.
  const uint32_t stuck = StuckAt(offset);
  switch (offset) {
    case fpga::kMachineControl: return stuck | m_machine.status();
    case fpga::kMachineCompare: return stuck | m_machine.compare_result();
    case fpga::kBitErrors: return stuck | m_machine.bit_errors();
    default: return Decodes(offset, 32) ? stuck | At(offset) : 0;
  }
}

void Fpga::WriteRegister16(uint32_t offset, uint16_t value) {
  if (offset == kGangPort) return GangWrite(value);
  // A 16-bit write keeps the upper half, which matters for a register that takes both widths.
  if (Decodes(offset, 16)) Store(offset, (At(offset) & 0xFFFF0000) | value);
}

void Fpga::WriteRegister32(uint32_t offset, uint32_t value) {
  if (offset == fpga::kMachineControl) return ControlMachine(value);
  // A write to the version register is accepted without complaint and changes nothing.
  if (Decodes(offset, 32) && offset != RegisterOffset(fpga::kVersion)) Store(offset, value);
}

void Fpga::ReplaceBits(fpga::RegisterIndex index, uint32_t field, uint32_t value) {
  // Goes through Store, not At, so that a change to the DUT selection also rewires the sockets.
  Store(RegisterOffset(index), (Register(index) & ~field) | (value & field));
}

void Fpga::Store(uint32_t offset, uint32_t value) {
  At(offset) = value;
  switch (offset) {
    case RegisterOffset(fpga::kControl):
      // Only in legacy mode does the control register drive chip enables, so only then can it
      // change which die listens.
      if (InLegacyMode()) Rewire();
      break;
    case RegisterOffset(fpga::kDutSelect):
    case RegisterOffset(fpga::kLegacyControl): Rewire(); break;
    case RegisterOffset(fpga::kDutDataSelect): break;
    default: return;
  }
  // The inline path sends one value to every listening die as data. It must be off while words
  // differ by DUT or a latch is high, or commands and addresses would arrive as data.
  m_plain_data_cycles =
      Register(fpga::kDutDataSelect) != fpga::kPerDutData && !CommandLatched() && !AddressLatched();
}

// ---- Bus cycles ----

void Fpga::GangWrite(uint16_t value) {
  const bool per_dut = Register(fpga::kDutDataSelect) == fpga::kPerDutData;
  // In per-DUT mode the value on the bus is ignored and each DUT gets the word from its own data
  // register.
  const PerDut<uint16_t> words = ForEachDut(
      [&](Dut dut) { return per_dut ? static_cast<uint16_t>(Register(fpga::kDutData + dut)) : value; });
  const bool command = CommandLatched();
  const bool address = AddressLatched();
  if (command && address) return m_journal.Complain("FPGA: a write cycle with both CLE and ALE high");
  if (command) m_journal.Trace("command %02X", words[0]);
  if (address) m_journal.Trace("address %02X %02X %02X %02X", words[0], words[1], words[2], words[3]);

  for (const Dut dut : kAllDuts) {
    NandDie* const die = m_listening[dut];
    if (die == nullptr) continue;
    if (command) {
      die->Command(static_cast<uint8_t>(words[dut]));
    } else if (address) {
      die->Address(static_cast<uint8_t>(words[dut]));
    } else {
      die->Write(words[dut], m_swap);
    }
  }
}

uint16_t Fpga::SingleSocketRead() {
  if (!(Register(fpga::kMode) & fpga::kSingleSocket)) {
    m_journal.Complain("FPGA: a single-socket read in gang mode");
  }
  // In gang mode the read still goes ahead after the complaint, from the DUT in the read field.
  return ReadCycle((Register(fpga::kDutSelect) & fpga::kReadDutField) >> fpga::kReadDutShift);
}

// ---- The state machine ----

void Fpga::ControlMachine(uint32_t command) {
  if (command == 0) return;
  if (command == fpga::kMachineReset) return m_machine.Reset();
  m_journal.Trace("machine %X", command);
  // The task is built before the command is looked at, so a bad setup is reported even for an
  // unknown command.
  const std::optional<StateMachine::Task> task = MachineTask();
  if (!task) return;
  switch (command) {
    case fpga::kStartProgram: return m_machine.Program(*task);
    case fpga::kStartInterleavedCompare:
    case fpga::kStartCompare: return m_machine.Compare(*task);
    default: m_journal.Complain("FPGA: unknown state-machine command 0x%X", command);
  }
}

// Collects what a run needs from the registers and block RAM. The first failed check is journaled
// and gives no task, so the state machine is left untouched.
std::optional<StateMachine::Task> Fpga::MachineTask() {
  const auto refuse = [&](const char* why) {
    m_journal.Complain("FPGA: the state machine was started %s", why);
    return std::nullopt;
  };
  const uint32_t config = At(fpga::kMachineConfig);
  const uint32_t width = m_chip_type.width == 16 ? fpga::kWidth16 : fpga::kWidth8;
  if (m_memory_bytes == 0) return refuse("on an FPGA that has none");
  if (At(fpga::kSwitchMasks) == 0) return refuse("without the switch masks");
  if ((config & (fpga::kWidth8 | fpga::kWidth16)) != width) return refuse("with the wrong bus width");

  // Without block RAM 2, each buffer is half of block RAM 0.
  const bool second = (At(fpga::kMachineStart) & fpga::kSecondBuffer) != 0;
  const bool halved = m_memory_bytes < sizeof m_memory;
  const uint32_t capacity = halved ? kBlockRamBytes / 2 : kBlockRamBytes;
  const uint32_t second_buffer = halved ? capacity : fpga::kBlockRam2 - fpga::kBlockRam0;
  // The count is in chip words: at two bytes a word, 1024 words need 2048 bytes. The check against
  // the capacity also keeps the subspan below inside m_memory.
  const uint32_t bytes = (At(fpga::kMachineStart) & fpga::kWordCountField) * m_chip_type.WordBytes();
  if (bytes > capacity) return refuse("with more words than its buffer holds");

  StateMachine::Task task = {.active = m_active,
                             .dies = m_listening,
                             .config = config,
                             .address = {},
                             .data = ConstBytes(m_memory).subspan(second ? second_buffer : 0, bytes),
                             .swap = m_swap,
                             .compare_mask = static_cast<uint16_t>(At(kCompareMask)),
                             .ready_bit = m_chip_type.ready_bit};
  // Each buffer has its own address slot. The second slot follows directly after the first, at
  // four bytes a word.
  const uint32_t slot = fpga::kAddressSlots + (second ? 4 * fpga::kAddressSlotWords : 0);
  for (uint32_t i = 0; i < fpga::kAddressSlotWords; ++i) task.address[i] = MemoryWord(slot + 4 * i);
  return task;
}

// ---- Sockets ----

void Fpga::Insert(const Sockets& sockets) {
  if (m_powered) m_journal.Complain("devices were changed with the supplies on");
  // These point into dies that the chips own, so they are cleared before the chips are destroyed.
  m_listening = {};
  m_chips = {};
  for (const auto& [number, socket] : sockets) {
    m_chips.at(DutOf(number)) = std::make_unique<NandChip>(m_chip_type, number, socket, m_journal);
  }
  Rewire();
}

void Fpga::SetPower(bool on) {
  // Dies power up only on the change from off to on; setting the supplies again while on does not
  // restart them.
  if (on && !m_powered) ForEachDie(&NandDie::PowerUp);
  m_powered = on;
  Rewire();
}

void Fpga::SetPin(PIN_NAME_E pin, PIN_LEVEL_E level) {
  m_low_pins.set(pin, level == PIN_LOW);
  Rewire();
}

// Finds the die whose chip enable is low, or null. If several are low, it complains and the last
// one wins.
NandDie* Fpga::EnabledDie(Dut dut) {
  NandDie* enabled = nullptr;
  for (NandDie& die : m_chips[dut]->dies()) {
    const PIN_NAME_E pin = die.ChipEnablePin();
    // In legacy mode PIN_CE is separate for each DUT, and a set bit in the control register holds
    // it high. Other enables are pins shared by all sockets.
    const bool low =
        InLegacyMode() && pin == PIN_CE ? !HasDut(Register(fpga::kControl), dut) : m_low_pins[pin];
    if (!low) continue;
    if (enabled != nullptr) m_chips[dut]->Complain("two dies are enabled at once");
    enabled = &die;
  }
  return enabled;
}

// Must run after any change to the DUT selection, chip enables, pins, supplies or chips, since bus
// cycles use only the results kept here.
void Fpga::Rewire() {
  m_active = static_cast<DutMask>(Register(fpga::kDutSelect) >> fpga::kActiveDutsShift);
  m_swap = (Register(fpga::kDutSelect) & fpga::kByteSwap) != 0;
  for (const Dut dut : kAllDuts) {
    m_listening[dut] = nullptr;
    // A chip that is skipped keeps its old write-protect state until a later call finds it powered
    // and active.
    if (m_chips[dut] == nullptr || !m_powered || !HasDut(m_active, dut)) continue;
    m_chips[dut]->WriteProtect(m_low_pins[PIN_WP]);
    m_listening[dut] = EnabledDie(dut);
  }
}

void Fpga::ForEachDie(void (NandDie::*action)()) {
  for (const std::unique_ptr<NandChip>& chip : m_chips) {
    if (chip == nullptr) continue;
    for (NandDie& die : chip->dies()) (die.*action)();
  }
}

}  // namespace sim
