// The driver of the programmer's NAND FPGA. Every cycle reaches all active DUTs at once; a read cycle
// compares each DUT's word with an expected value and answers with the DUTs that differ.
#pragma once

#include <array>
#include <cstdint>

#include "algorithm/BusWords.h"
#include "include/Dut.h"
#include "include/FlashProgAPI.h"
#include "include/FpgaRegisters.h"
#include "platform/Bus.h"

// The device, as the state machine needs to know it.
struct NAND_API_PARMS {
  uint32_t PageSize = 0;  // bus words, spare area included
  uint32_t NumAddrBytes = 0;
  uint32_t DataWidth = 0;
  uint32_t WaitStates = 0;
  bool TwoByteReadCmd = false;
  uint32_t uSdelayBusyPoll = 0;
};

// The control-register bit that drives an address-line pin; 0 for any other pin.
constexpr uint32_t GetAdxRegValue(PIN_NAME_E pin) {
  return pin >= PIN_A0 && pin <= PIN_A31 ? 1u << (pin - PIN_A0) : 0;
}

class NANDHardwareAPI {
 public:
  // Where a DUT went over the limit of a counting compare, and with how many bit errors.
  struct BitErrors {
    uint32_t count = 0;
    uint32_t word = 0;
  };

  // A page's address for the state machine: one word per cycle, with DUT i's byte in bits 8i to 8i + 7.
  using AddressSlot = std::array<uint32_t, 5>;

  // Lives in the object pool.
  static NANDHardwareAPI* CreateObj();
  void DeleteObj();
  virtual ~NANDHardwareAPI() { RestoreHWDefaults(); }

  // Finds the registers, identifies the FPGA, and self-tests an accelerated one. Raises for an FPGA that
  // is too old or faulty. Answers 1 for a null host, else 0.
  int Initialize(FlashProgAPI* host, bool legacy);
  // Whether the FPGA has the state machine.
  bool SpeedUpInstalled() const { return m_accelerated; }
  bool IsDUTSpecificCESupported() const { return m_accelerated && m_revision > 4; }
  // Leaves FPGA and board as the next algorithm expects them. Never raises.
  void RestoreHWDefaults();

  // ---- Pins ----

  // Routes the control pins; raises for a wiring that the FPGA cannot drive.
  void InitPins(PIN_NAME_E ce, PIN_NAME_E we, PIN_NAME_E oe, PIN_NAME_E ale, PIN_NAME_E cle);
  void PinSet(PIN_NAME_E pin, PIN_LEVEL_E level);
  // Legacy mode only: leaves `value` on the data pins (or, without `drive`, reads them), so that a read
  // that no device answers shows.
  void SetDataPins(uint16_t value, bool drive);
  void SetCLE(bool high) { m_control.Assign(m_cle_mask, high); }
  void SetALE(bool high) { m_control.Assign(m_ale_mask, high); }
  // Pins that can be driven per DUT; both need IsDUTSpecificCESupported.
  void ExtPinSet(PIN_NAME_E pin, PIN_LEVEL_E level, DutMask duts);
  void ExtPinEnable(bool on);

  // ---- Bus cycles ----

  void CommandWrite(uint8_t command);
  void AddrWrite(uint8_t byte);
  // One cycle in which each DUT gets a value of its own.
  void AddrWriteSet(const PerDut<uint16_t>& bytes);
  void DataWriteSet(const PerDut<uint16_t>& words);
  void DataWrite(uint16_t word) { m_gang_port.Write(word); }
  void DataWriteBuff(BusWords words);

  // One read cycle: the DUTs whose word differs from the expected value outside the compare mask.
  DutMask ReadCycle() { return static_cast<DutMask>(m_gang_port.Read()); }
  // The same with an expected value for each DUT.
  DutMask ReadCycleSet(const PerDut<uint16_t>& expected);
  // What a DUT returned in the last read cycle.
  uint16_t Latched(Dut dut) { return m_dut_latch[dut].Read(); }
  // Reads the selected socket's next word.
  uint16_t SingleSocketRead() { return m_single_port.Read(); }
  // The DUTs that differ anywhere.
  DutMask DataCompareBuff(BusWords words);
  // The DUTs that differ in more than `limit` bits; `errors` is filled in for these.
  DutMask DataCompareBuff(BusWords words, uint32_t limit, PerDut<BitErrors>& errors);

  // ---- The state machine (NANDStateMachine.cpp) ----
  //
  // It programs or compares a whole page by itself. There are two page buffers and two address slots,
  // chosen by `second`, so that the next page can be loaded while one is running.

  // Both raise ERR_CHECK_FAILED when the registers do not follow.
  void SM_InitNandParameters(const NAND_API_PARMS& parms);
  void SetFPGADefaults();
  void SM_Clear();
  // Hands the socket pins to the state machine, or back to the processor.
  void SM_SetSwitchMask();
  void SM_ResetSwitchMask();
  // On: every page that is programmed is read back and compared; see SM_InterleavedResult.
  void SM_SetInterleavedVerify(bool on);

  // The most bytes that a page buffer holds.
  uint32_t SM_BufferBytes() const;
  void SM_SetNandAddr(const AddressSlot& address, bool second);
  void CopyData2BRAM(ConstBytes data, bool second);
  // Start a program or a compare of `count` bus words, whatever the width.
  void SM_DataWriteBuff8(uint32_t count, bool second);
  void SM_DataCompareBuff8(uint32_t count, bool second, bool interleaved);

  // Wait for the machine and answer with the DUTs that failed. Bit 4 + i is set too when DUT i failed
  // beyond any tolerance: it timed out, or differs in more bits than the FPGA can count.
  DutMask SM_ProgData_GetResult();
  DutMask SM_VerData_GetResult();
  // Of the page last waited for: the DUTs that differed in its interleaved verify, and four bits of error
  // count per DUT. Both outlast the reset that follows a time-out.
  DutMask SM_InterleavedResult() const { return m_last_differed; }
  uint32_t SM_BitErrors() const { return m_last_bit_errors; }

  // ---- Self-tests (NANDSelfTest.cpp); they raise ERR_CHECK_FAILED ----

  void FPGARegisterTest();
  void FPGATest_BRAM();

 private:
  NANDHardwareAPI() = default;

  void FetchRegisters();
  void IdentifyFpga();
  void InitLegacyPins();
  void RouteStrobePins();
  void RouteLatchPins();
  void RequireExternalPins() const;
  void LoadDutData(const PerDut<uint16_t>& values);
  void WritePerDut(const PerDut<uint16_t>& values, bool address);

  // One of the 32-bit registers and memories behind the base.
  platform::Register32 At(fpga::Offset offset) const { return platform::Register32(m_base + offset); }
  bool HasBlockRam2() const { return m_revision > 3; }
  void PulseReset();
  void Start(uint32_t command, uint32_t count, bool second);
  DutMask AwaitMachine(const char* caller, uint32_t polls, bool compared);

  uint32_t TestBlockRamCounting();
  uint32_t TestBlockRamPatterns(std::span<uint32_t> words);

  platform::Address m_base = 0;
  platform::Register16 m_single_port;
  platform::Register16 m_gang_port;
  platform::Register16 m_compare_data;
  platform::Register32 m_control;
  PerDut<platform::Register16> m_dut_data;
  PerDut<platform::Register16> m_dut_latch;
  platform::Register16 m_dut_data_select;
  platform::Register16 m_legacy_control;
  platform::Register16 m_strobe_route;
  platform::Register32 m_pin_setup;
  platform::Register16 m_legacy_setup;
  platform::Register16 m_mode;

  // The three switch masks: what the state machine takes over.
  uint32_t m_data_mask = 0;
  uint32_t m_pin_route_flags = 0;
  uint32_t m_own_pin_flags = 0;
  // The control-register bits of the two latch strobes.
  uint32_t m_ale_mask = 0;
  uint32_t m_cle_mask = 0;
  uint32_t m_second_buffer_offset = 0;
  bool m_interleaved_verify = false;
  DutMask m_last_differed = 0;
  uint32_t m_last_bit_errors = 0;

  FlashProgAPI* m_host = nullptr;
  bool m_legacy = false;
  bool m_accelerated = false;
  uint16_t m_version = 12;
  uint8_t m_revision = 0;
  PIN_NAME_E m_pin_ce = PIN_NONE;
  PIN_NAME_E m_pin_we = PIN_NONE;
  PIN_NAME_E m_pin_oe = PIN_NONE;
  PIN_NAME_E m_pin_ale = PIN_NONE;
  PIN_NAME_E m_pin_cle = PIN_NONE;
};
