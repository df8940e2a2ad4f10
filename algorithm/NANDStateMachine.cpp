// The driver's side of the accelerated FPGA's program and compare state machine.
#include "algorithm/NANDAPI.h"
#include "include/ControllerRegisters.h"
#include "include/Host.h"

using platform::Register32;

namespace {

// Sets up the FPGA's program and compare machine, loads its buffers and address slots, starts it
// and turns its status into masks of DUTs. SM_InitNandParameters comes first, since the data mask
// and the second buffer's offset depend on the bus width. A run then needs its data and address in
// place before Start, with the same `second` throughout, and ends in one of the two GetResult
// methods. Those share AwaitMachine, which also leaves the compare's outcome in m_last_differed
// and m_last_bit_errors.
constexpr uint32_t kProgramPolls = 1'000'001;
constexpr uint32_t kComparePolls = 100'001;
constexpr uint32_t kClocksPerMicrosecond = 48;
constexpr uint8_t kFirstRevisionWithBusyWait = 6;
constexpr DutMask kEveryDutBeyondTolerance = 0xFF;

void Require(bool condition, const char* message, Where where = Where::current()) {
  if (!condition) Raise(ERR_CHECK_FAILED, message, where);
}

// The DUTs that a status other than "done" stands for.
DutMask FailedDuts(const char* caller, uint32_t status) {
  // The machine's own time-out is tested first, because it blames every DUT whatever the per-DUT
  // bits say.
  if ((status & fpga::kMachineTimeout) != 0) {
    dbgprintf("%s: SM timeout\n", caller);
    return kEveryDutBeyondTolerance;
  }
  if (const DutMask late = (status >> fpga::kDutTimeoutShift) & kAllDutsMask) {
    dbgprintf("%s: DUT timeout, mask 0x%X\n", caller, late);
    // The DUTs are given in both nibbles, in the form of kEveryDutBeyondTolerance: a late mask of
    // 0x2 becomes 0x22.
    return late << 4 | late;
  }
  dbgprintf("%s: unexpected failure \n", caller);
  return kEveryDutBeyondTolerance;
}

}  // namespace

void NANDHardwareAPI::SM_InitNandParameters(const NAND_API_PARMS& parms) {
  m_data_mask = 0;
  m_interleaved_verify = false;
  uint32_t config = parms.NumAddrBytes & fpga::kAddressCyclesField;
  if (parms.TwoByteReadCmd) config |= fpga::kTwoCycleRead;
  if (parms.DataWidth == 8) {
    m_data_mask = 0xFF;
    config |= fpga::kWidth8;
    m_second_buffer_offset = HasBlockRam2() ? 0x4000 : 0x1000;
  } else {
    Require(parms.DataWidth == 16, "unsupported data width");
    m_data_mask = 0xFFFF;
    config |= fpga::kWidth16;
    m_second_buffer_offset = HasBlockRam2() ? 0x1000 : 0x800;
  }
  config |= (parms.WaitStates << fpga::kWaitStatesShift) & fpga::kWaitStatesField;

  // The write in between keeps a floating bus from echoing the value.
  const auto holds = [this](fpga::Offset offset, uint32_t value) {
    At(offset).Write(value);
    At(fpga::kBlockRam0).Write(0);
    return At(offset).Read() == value;
  };
  // Cut to the field's width, or an oversized value would fail the read-back. The start register
  // gets it only as a check here, as Start writes a count of its own for each run.
  const uint32_t page_size = parms.PageSize & fpga::kWordCountField;
  Require(holds(fpga::kMachineConfig, config), "SM_COUNT_REG verify fail");
  Require(holds(fpga::kMachineStart, page_size), "m_SM_START_ADDR_REG verify fail");
  dbgprintf("NandAPI params: PageSize=%d\tNumAddrBytes=%d\tTwoByteReadCmd=%d\tWaitStates=%d\n", page_size,
            config & fpga::kAddressCyclesField, (config & fpga::kTwoCycleRead) != 0,
            (config & fpga::kWaitStatesField) >> fpga::kWaitStatesShift);

  if (m_revision >= kFirstRevisionWithBusyWait) {
    // The register counts clocks: 50 microseconds become 2400.
    At(fpga::kBusyWait).Write(parms.uSdelayBusyPoll * kClocksPerMicrosecond);
    dbgprintf("*m_SM_BUSYWAIT_REG = #%d(clks at 48Mhz)\n", At(fpga::kBusyWait).Read());
  } else if (parms.uSdelayBusyPoll != 0) {
    dbgprintf("*WARNNING, Delay before busy poll NOT supportted while uSdelayBusyPoll = #%d!!!!!\n",
              parms.uSdelayBusyPoll);
  }
}

// Zeroes the machine's configuration too, so SM_InitNandParameters has to follow before the
// machine is used. The registers are read back only after SM_Clear, which shows that they are
// still zero after the reset.
void NANDHardwareAPI::SetFPGADefaults() {
  const Register32 masks = At(fpga::kSwitchMasks);
  const Register32 registers[] = {
      At(fpga::kMachineConfig), At(fpga::kMachineStart), masks[0], masks[1], masks[2], At(fpga::kPinRouting)};
  for (const Register32 each : registers) each.Write(0);
  m_interleaved_verify = false;
  SM_Clear();
  if (IsDUTSpecificCESupported()) ExtPinEnable(false);
  for (const Register32 each : registers) Require(each.Read() == 0, "SetFPGADefaults: Register reset fail");
}

// Holds the machine in reset for one tick of the controller's timer.
void NANDHardwareAPI::PulseReset() {
  const platform::Register16 timer(mpc8xx::kCpmTimerCounter);
  At(fpga::kMachineControl).Write(fpga::kMachineReset);
  const uint16_t start = timer.Read();
  // Ends at the timer's next change, so the reset lasts up to one tick, depending on where in a
  // tick it began. The timer must be running, or the loop never ends.
  while (timer.Read() == start) {
  }
  At(fpga::kMachineControl).Write(0);
}

void NANDHardwareAPI::SM_Clear() {
  PulseReset();
  const uint32_t status = At(fpga::kMachineControl).Read();
  Require((status & fpga::kMachineTimeout) == 0, "Clear: SM busy fail");
  Require(status == 0, "Clear: SM reset failed");
  Require(At(fpga::kMachineCompare).Read() == 0, "Clear: Compare result reset failed");
  Require(At(fpga::kBitErrors).Read() == 0, "Clear: BitError result reset failed");
}

void NANDHardwareAPI::SM_SetSwitchMask() {
  const Register32 masks = At(fpga::kSwitchMasks);
  masks[0].Write(m_data_mask);
  masks[1].Write(m_pin_route_flags);
  masks[2].Write(m_own_pin_flags);
}

void NANDHardwareAPI::SM_ResetSwitchMask() {
  for (uint32_t i = 0; i < 3; ++i) At(fpga::kSwitchMasks)[i].Write(0);
}

void NANDHardwareAPI::SM_SetInterleavedVerify(bool on) {
  // The flag and the register's bit must change together: SM_ProgData_GetResult goes by the flag
  // when it decides whether there is a compare result to read.
  m_interleaved_verify = on;
  At(fpga::kMachineConfig).Assign(fpga::kInterleavedVerify, on);
}

// Without block RAM 2, the two buffers are the halves of block RAM 0.
uint32_t NANDHardwareAPI::SM_BufferBytes() const {
  return fpga::kBlockRamWords * sizeof(uint32_t) / (HasBlockRam2() ? 1 : 2);
}

void NANDHardwareAPI::SM_SetNandAddr(const AddressSlot& address, bool second) {
  const Register32 slot = At(fpga::kAddressSlots)[second ? fpga::kAddressSlotWords : 0];
  for (uint32_t cycle = 0; cycle < address.size(); ++cycle) slot[cycle].Write(address[cycle]);
}

void NANDHardwareAPI::CopyData2BRAM(ConstBytes data, bool second) {
  CHECK(data.size() <= SM_BufferBytes());
  Register32 buffer = At(fpga::kBlockRam0);
  if (second) buffer = HasBlockRam2() ? At(fpga::kBlockRam2) : buffer[fpga::kBlockRamWords / 2];

  // The first byte goes into the top bits: 12 34 56 78 becomes 0x12345678.
  const auto word_at = [](const uint8_t* b) { return uint32_t{b[0]} << 24 | b[1] << 16 | b[2] << 8 | b[3]; };
  const uint32_t whole_words = data.size() / 4;
  for (uint32_t i = 0; i < whole_words; ++i) buffer[i].Write(word_at(data.data() + 4 * i));

  // Of 6 bytes, the last 2 fill the upper half of word 1 and kErased the lower half, so no stale
  // buffer bytes follow the data.
  if (const ConstBytes rest = data.subspan(4 * whole_words); !rest.empty()) {
    uint8_t padded[] = {kErased, kErased, kErased, kErased};
    PutBytes(padded, 0, rest);
    buffer[whole_words].Write(word_at(padded));
  }
}

void NANDHardwareAPI::Start(uint32_t command, uint32_t count, bool second) {
  const uint32_t buffer =
      second ? fpga::kSecondBuffer | m_second_buffer_offset << fpga::kBufferOffsetShift : 0;
  // The count must be in place before the control register is written, since that write starts the
  // run.
  At(fpga::kMachineStart).Write(buffer | (count & fpga::kWordCountField));
  At(fpga::kMachineControl).Write(command);
}

void NANDHardwareAPI::SM_DataWriteBuff8(uint32_t count, bool second) {
  Start(fpga::kStartProgram, count, second);
}

void NANDHardwareAPI::SM_DataCompareBuff8(uint32_t count, bool second, bool interleaved) {
  Start(interleaved ? fpga::kStartInterleavedCompare : fpga::kStartCompare, count, second);
}

// Returns the DUTs that timed out. The compare's results are taken before the reset that a time-out calls
// for, since they still count for the other DUTs.
DutMask NANDHardwareAPI::AwaitMachine(const char* caller, uint32_t polls, bool compared) {
  const Register32 control = At(fpga::kMachineControl);
  uint8_t status = 0;
  do {
    status = static_cast<uint8_t>(control.Read());
  } while (status != 0 && --polls != 0);

  const uint32_t differed = compared ? At(fpga::kMachineCompare).Read() : 0;
  m_last_differed = static_cast<DutMask>(differed);
  m_last_bit_errors = differed != 0 ? At(fpga::kBitErrors).Read() : 0;

  DutMask timed_out = 0;
  if (status != 0) {
    timed_out = FailedDuts(caller, status);
    control.Write(fpga::kMachineReset);
    control.Write(0);
  }
  // Set bits that do not fit into a DutMask were lost in the cast above. They are reported only
  // here, after a machine that timed out has been reset.
  if (differed != m_last_differed) {
    dbgprintf("VerData_GetResult: SM_COMP_Q_REG return 0x%X\n", differed | timed_out);
    Raise(ERR_CHECK_FAILED, "VerData_GetResult: invalid SM_COMP_Q_REG");
  }
  return timed_out;
}

// Returns time-outs only. What an interleaved verify found stays in m_last_differed, which is 0
// when none was on.
DutMask NANDHardwareAPI::SM_ProgData_GetResult() {
  return AwaitMachine("ProgData_GetResult", kProgramPolls, m_interleaved_verify);
}

DutMask NANDHardwareAPI::SM_VerData_GetResult() {
  const DutMask timed_out = AwaitMachine("VerData_GetResult", kComparePolls, true);
  return timed_out | m_last_differed;
}
