/*
 * Drives NAND devices through the FPGA, from finding its registers and version, through routing
 * the control pins, to single command, address and data cycles. Initialize must succeed first,
 * then InitPins, because the latch masks that CommandWrite and AddrWrite use are set there. Writes
 * to the gang port reach all active DUTs, and a read from it yields a mask of the DUTs that differ
 * from the compare value. Destruction puts FPGA and board back to their defaults.
 */
#include "algorithm/NANDAPI.h"

#include <bit>
#include <new>

#include "include/Host.h"
#include "include/Memory.h"

using platform::Register16;
using platform::Register32;

namespace {

constexpr uint16_t kOldestStandardVersion = 8;
constexpr uint16_t kFirstSpecialVersion = 0x1000;
constexpr uint8_t kOldestAcceleratedRevision = 3;
constexpr uint32_t kNandPinGroup = 16;

// The own-pin flags: strobes that have a pin of their own, and so need no address line.
constexpr uint32_t kOwnPinOE = 1 << 0;
constexpr uint32_t kOwnPinWE = 1 << 1;

// An address line on which the accelerated FPGA can drive a latch strobe, and the routing that it takes.
struct LatchRoute {
  PIN_NAME_E pin;
  uint32_t routing;
};
// A routing of 0 needs no bits beyond the cleared register that InitPins starts from.
constexpr LatchRoute kAleRoutes[] = {{PIN_A18, 0}, {PIN_A28, 0x02000000}, {PIN_A30, 0x20000000}};
constexpr LatchRoute kCleRoutes[] = {{PIN_A17, 0}, {PIN_A29, 0x0C000000}};

// The groups of the external-pin register: four bits each, and a bit of the mode register that says
// whether the group starts out high.
struct ExternalPinGroup {
  PIN_NAME_E pin;
  int shift;
  uint16_t mode_bit;
};
constexpr ExternalPinGroup kExternalPinGroups[] = {
    {PIN_CE, 16, 1 << 2},  {PIN_EXT1, 0, 1 << 3},  {PIN_EXT2, 4, 1 << 4},
    {PIN_EXT3, 8, 1 << 5}, {PIN_EXT4, 12, 1 << 6}, {PIN_AUX, 20, 1 << 15},
};

}  // namespace

NANDHardwareAPI* NANDHardwareAPI::CreateObj() {
  return new (PoolObjectGet(sizeof(NANDHardwareAPI))) NANDHardwareAPI();
}

// The destructor also restores the hardware. The pool frees its newest block, so this object must
// be deleted before any block allocated earlier.
void NANDHardwareAPI::DeleteObj() {
  void* const block = this;
  this->~NANDHardwareAPI();
  LM_Phapi::AlignedBufFree(block);
}

// With a null host nothing is touched, and RestoreHWDefaults later does nothing either. The
// registers have to be fetched before the self-test, which works on them.
int NANDHardwareAPI::Initialize(FlashProgAPI* host, bool legacy) {
  m_legacy = legacy;
  m_host = host;
  if (host == nullptr) return 1;
  FetchRegisters();
  Board();  // an unknown board raises here, not later when the defaults are restored
  IdentifyFpga();
  if (m_accelerated) FPGARegisterTest();
  return 0;
}

void NANDHardwareAPI::FetchRegisters() {
  const auto indexed = [this](uint32_t index) { return Register16(m_host->RegAddrGet(index)); };
  m_single_port = Register16(m_host->SingleSktBaseAddrGet());
  m_gang_port = Register16(m_host->GangSktBaseAddrGet());
  m_compare_data = Register16(m_host->CmpDataAddrGet());
  const platform::Address control = m_host->RegAddrGet(fpga::kControl);
  m_control = Register32(control);
  // At() reaches the 32-bit registers relative to this base, so it cannot be used before this
  // point.
  m_base = fpga::BaseOf(control);
  m_dut_data = ForEachDut([&](Dut dut) { return indexed(fpga::kDutData + dut); });
  m_dut_latch = ForEachDut([&](Dut dut) { return indexed(fpga::kDutLatch + dut); });
  m_dut_data_select = indexed(fpga::kDutDataSelect);
  m_legacy_control = indexed(fpga::kLegacyControl);
  m_strobe_route = indexed(fpga::kStrobeRoute);
  m_pin_setup = Register32(m_host->RegAddrGet(fpga::kPinSetup));
  m_legacy_setup = indexed(fpga::kLegacySetup);
  m_mode = indexed(fpga::kMode);
}

// The low half of the identity is the version and the top byte the revision: 0x05000009 is version
// 9, revision 5.
void NANDHardwareAPI::IdentifyFpga() {
  const uint32_t identity = Register32(m_host->RegAddrGet(fpga::kVersion)).Read();
  m_version = static_cast<uint16_t>(identity);
  m_revision = static_cast<uint8_t>(identity >> 24);
  // Set again only after the revision check has passed, so an FPGA refused below never counts as
  // accelerated.
  m_accelerated = false;
  Log("FPGA version (0x%X; revision %d)\n", m_version, m_revision);

  if (m_version == fpga::kVersionTsop16) {
    Log("Using Nandx16 TSOP FPGA (0x%X)\n", m_version);
  } else if (m_version == fpga::kVersionAccelerated || m_version == fpga::kVersionAcceleratedAlt) {
    Log("Using Nand accelerated FPGA (0x%X; revision %d)\n", m_version, m_revision);
    if (m_revision < kOldestAcceleratedRevision) {
      const Text message = Format("obsolete FPGA revision 0x%X", m_revision);
      dbgprintf("%s", message.c_str());
      Raise(ERR_CHECK_FAILED, message);
    }
    m_accelerated = true;
  } else if (m_version < kOldestStandardVersion) {
    Log("I expect to see a standard FPGA version 8 or higher, but this is version 0x%X\n", m_version);
    Raise(ERR_GENERAL, "wrong FPGA version");
  } else if (m_version < kFirstSpecialVersion) {
    // Other versions from 0x1000 up are accepted too, with only the first log line and without the
    // state machine.
    Log("Using standard FPGA (0x%X)\n", m_version);
  }
}

// Also runs from the destructor, possibly after an Initialize that raised halfway, hence the test
// of what has been set up.
void NANDHardwareAPI::RestoreHWDefaults() {
  if (m_host == nullptr || !LM_Phapi::m_initialized) return;  // nothing has been changed yet
  theLM_Phapi.SetNandLegacyMode(false);
  theLM_Phapi.SetFPGAAccessWS(LM_Phapi::kBoardWaitStates);
  m_host->AccessTimingSet(0);
  m_legacy_control.Clear(fpga::kLegacyPins);
  if (m_accelerated) {
    SM_ResetSwitchMask();
    PulseReset();  // SM_Clear without its checks, which could raise out of a destructor
  }
}

// ---- Pins ----

void NANDHardwareAPI::InitPins(PIN_NAME_E ce, PIN_NAME_E we, PIN_NAME_E oe, PIN_NAME_E ale, PIN_NAME_E cle) {
  m_pin_ce = ce;
  m_pin_we = we;
  m_pin_oe = oe;
  m_pin_ale = ale;
  m_pin_cle = cle;
  // The routing functions below only add bits, so whatever an earlier wiring left has to be
  // cleared first.
  m_pin_route_flags = 0;
  m_own_pin_flags = 0;
  if (m_accelerated) At(fpga::kPinRouting).Write(0);
  m_host->PinGroupSet(kNandPinGroup);

  if (m_legacy) {
    InitLegacyPins();
  } else {
    RouteStrobePins();
    RouteLatchPins();
    m_host->PinModeSet(ale, PIN_MODE_LEVEL, PIN_LOW);
    m_host->PinModeSet(cle, PIN_MODE_LEVEL, PIN_LOW);
    m_host->PinModeSet(ce, PIN_MODE_LEVEL, PIN_HIGH);
    m_host->PinModeSet(we, PIN_MODE_STROBE, PIN_HIGH);
    m_host->PinModeSet(oe, PIN_MODE_STROBE, PIN_HIGH);
  }
  // The latch strobes can be lowered only now, since the routing above sets the masks that SetCLE
  // and SetALE use.
  SetCLE(false);
  SetALE(false);
}

// Legacy wiring is fixed: CLE, ALE, WE and OE on A4 to A7. Any other choice raises, but only after
// the registers have been switched.
void NANDHardwareAPI::InitLegacyPins() {
  constexpr uint32_t kStrobeSetupBits = 0xC0;
  constexpr uint16_t kLegacySetupBits = 0x03;
  constexpr uint32_t kLinesA4ToA7 = 0xF0;

  Board().SetNandLegacyMode(true);
  m_pin_setup.Set(fpga::kLegacyChipEnables);
  m_pin_setup.Set(fpga::kLegacyCle | fpga::kLegacyAle);
  m_pin_setup.Clear(kStrobeSetupBits);
  m_legacy_setup.Clear(kLegacySetupBits);
  m_cle_mask = fpga::kLegacyCle;
  m_ale_mask = fpga::kLegacyAle;
  m_legacy_control.Set(fpga::kLegacyPins);
  m_pin_route_flags = kLinesA4ToA7;
  if (m_pin_we != PIN_A6 || m_pin_oe != PIN_A7 || m_pin_ale != PIN_A5 || m_pin_cle != PIN_A4) {
    Raise(ERR_CHECK_FAILED);
  }
}

// OE must have its own pin or sit on A27, WE its own pin or A26. An own pin is noted in
// m_own_pin_flags, an address line in m_pin_route_flags; both are masks of what the state machine
// takes over.
void NANDHardwareAPI::RouteStrobePins() {
  constexpr uint16_t kOeField = 0x0FFF, kOeOnA27 = 0x0800;
  constexpr uint16_t kWeField = 0x03FF, kWeOnA26 = 0x0100;
  constexpr uint32_t kOeOnA27Routing = 0x00400000;

  if (m_pin_oe == PIN_OE || m_pin_oe == PIN_OE_ALT) {
    m_own_pin_flags |= kOwnPinOE;
  } else if (m_pin_oe == PIN_A27) {
    m_strobe_route.Replace(kOeField, kOeOnA27);
    m_pin_route_flags |= GetAdxRegValue(PIN_A27);
    if (m_accelerated) At(fpga::kPinRouting).Set(kOeOnA27Routing);
  } else {
    Raise(ERR_NOT_SUPPORTED, "unsupported setting for OE pin");
  }

  if (m_pin_we == PIN_WE || m_pin_we == PIN_WE_ALT) {
    m_own_pin_flags |= kOwnPinWE;
  } else if (m_pin_we == PIN_A26) {
    m_strobe_route.Replace(kWeField, kWeOnA26);
    m_pin_route_flags |= GetAdxRegValue(PIN_A26);
  } else {
    Raise(ERR_NOT_SUPPORTED, "unsupported setting for WE pin");
  }
}

void NANDHardwareAPI::RouteLatchPins() {
  // The standard FPGA takes any address line, the accelerated one only those that it has a route to.
  const auto route = [this](PIN_NAME_E pin, std::span<const LatchRoute> routes, const char* refusal) {
    const uint32_t mask = GetAdxRegValue(pin);
    const auto found = std::ranges::find(routes, pin, &LatchRoute::pin);
    // A mask of 0 means that the pin is no address line. On the accelerated FPGA this also ensures
    // that `found` points to a route before it is used below.
    if (mask == 0 || (m_accelerated && found == routes.end())) Raise(ERR_NOT_SUPPORTED, refusal);
    if (m_accelerated) {
      m_pin_route_flags |= mask;
      At(fpga::kPinRouting).Set(found->routing);
    }
    return mask;
  };
  m_ale_mask = route(m_pin_ale, kAleRoutes, "unsupported setting for ALE pin");
  m_cle_mask = route(m_pin_cle, kCleRoutes, "unsupported setting for CLE pin");
}

// In legacy mode chip enable is not a host pin but a set of bits in the control register. Low
// selects just the active DUTs, while high releases all of them, including ones that are no longer
// active.
void NANDHardwareAPI::PinSet(PIN_NAME_E pin, PIN_LEVEL_E level) {
  if (!m_legacy || pin != m_pin_ce) {
    m_host->PinLevelSet(pin, level, 0, 0);
  } else if (level == PIN_LOW) {
    m_control.Clear(ActiveDUTMaskGet());
  } else if (level == PIN_HIGH) {
    m_control.Set(fpga::kLegacyChipEnables);
  } else {
    Raise(ERR_GENERAL);
  }
}

void NANDHardwareAPI::SetDataPins(uint16_t value, bool drive) {
  if (!m_legacy) return;
  m_control.Set(fpga::kDriveDataPins);
  m_pin_setup.Set(fpga::kDriveDataPins);
  if (drive) {
    m_gang_port.Write(value);
  } else {
    m_gang_port.Read();
  }
  // The setup bit is held only around the one bus cycle above.
  m_pin_setup.Clear(fpga::kDriveDataPins);
}

void NANDHardwareAPI::RequireExternalPins() const {
  if (!IsDUTSpecificCESupported()) Raise(ERR_CHECK_FAILED, "assert failed: IsDUTSpecificCESupported()==true");
}

// PIN_CE_ALT shares the group of PIN_CE. Each group has one bit per DUT: PIN_EXT2 for DUTs 0 and 2
// changes the bits 0x5 << 4 = 0x50. Unknown pins and levels raise.
void NANDHardwareAPI::ExtPinSet(PIN_NAME_E pin, PIN_LEVEL_E level, DutMask duts) {
  RequireExternalPins();
  const auto* const group =
      std::ranges::find(kExternalPinGroups, pin == PIN_CE_ALT ? PIN_CE : pin, &ExternalPinGroup::pin);
  if (group == std::end(kExternalPinGroups) || level > PIN_HIGH) Raise(ERR_PARAM_RANGE);
  At(fpga::kExternalPins).Assign((duts & kAllDutsMask) << group->shift, level == PIN_HIGH);
}

// The start levels are written before the pins are switched on, so that they do not come up with
// old ones. If the mode register has bits 2 and 5 set, CE and EXT3 start high: 0xF0000 | 0xF00 =
// 0xF0F00.
void NANDHardwareAPI::ExtPinEnable(bool on) {
  RequireExternalPins();
  if (on) {
    const uint16_t mode = m_mode.Read();
    uint32_t levels = 0;
    for (const ExternalPinGroup& group : kExternalPinGroups) {
      if ((mode & group.mode_bit) != 0) levels |= kAllDutsMask << group.shift;
    }
    At(fpga::kExternalPins).Write(levels);
  }
  m_mode.Assign(fpga::kExternalPinsOn, on);
}

// ---- Bus cycles ----

void NANDHardwareAPI::CommandWrite(uint8_t command) {
  SetCLE(true);
  m_gang_port.Write(command);
  SetCLE(false);
}

void NANDHardwareAPI::AddrWrite(uint8_t byte) {
  SetALE(true);
  m_gang_port.Write(byte);
  SetALE(false);
}

void NANDHardwareAPI::LoadDutData(const PerDut<uint16_t>& values) {
  for (const Dut dut : kAllDuts) m_dut_data[dut].Write(values[dut]);
}

// Makes one ordinary cycle in which each DUT gets the value from its own data register. These must
// be loaded before the select register switches over to them.
void NANDHardwareAPI::WritePerDut(const PerDut<uint16_t>& values, bool address) {
  LoadDutData(values);
  const uint16_t saved = m_dut_data_select.Read();
  m_dut_data_select.Write(fpga::kPerDutData);
  if (address) {
    // The 0 only triggers the cycle; the DUTs see their own values instead.
    AddrWrite(0);
  } else {
    DataWrite(0);
  }
  // Restored at once, since later writes to the gang port would otherwise still deliver the
  // per-DUT values.
  m_dut_data_select.Write(saved);
  LoadDutData({});
}

void NANDHardwareAPI::AddrWriteSet(const PerDut<uint16_t>& bytes) { WritePerDut(bytes, true); }

void NANDHardwareAPI::DataWriteSet(const PerDut<uint16_t>& words) { WritePerDut(words, false); }

void NANDHardwareAPI::DataWriteBuff(BusWords words) {
  const Register16 port = m_gang_port;
  for (uint32_t i = 0; i < words.size(); ++i) port.Write(words[i]);
}

// The expected values go into the same registers that WritePerDut uses. The compare mode is on for
// this single cycle only; afterwards the mode register gets its old value back and the data
// registers are zeroed.
DutMask NANDHardwareAPI::ReadCycleSet(const PerDut<uint16_t>& expected) {
  LoadDutData(expected);
  const uint16_t saved = m_mode.Read();
  m_mode.Write(saved | fpga::kPerDutCompare);
  const DutMask differing = ReadCycle();
  m_mode.Write(saved);
  LoadDutData({});
  return differing;
}

// The expected word has to be in place before each read, because the FPGA compares during the
// cycle. All words are read even after a difference, and an empty buffer gives 0.
DutMask NANDHardwareAPI::DataCompareBuff(BusWords words) {
  DutMask differing = 0;
  for (uint32_t i = 0; i < words.size(); ++i) {
    m_compare_data.Write(words[i]);
    differing |= ReadCycle();
  }
  return differing;
}

// Adds up wrong bits per DUT across the buffer. With a limit of 2, a DUT with one wrong bit in
// word 0 and two in word 7 reaches 3 there, so its entry becomes count 3, word 7. Exactly `limit`
// errors still pass, and the entries of passing DUTs are left unchanged.
DutMask NANDHardwareAPI::DataCompareBuff(BusWords words, uint32_t limit, PerDut<BitErrors>& errors) {
  PerDut<uint32_t> counts = {};
  DutMask over_limit = 0;
  for (uint32_t i = 0; i < words.size(); ++i) {
    m_compare_data.Write(words[i]);
    // The read takes place for every word, even once all DUTs are over the limit. Those are masked
    // out, which freezes their count and word at the point where they crossed it.
    const DutMask counting = ReadCycle() & ~over_limit;
    if (counting == 0) continue;
    for (const Dut dut : kAllDuts) {
      if (!HasDut(counting, dut)) continue;
      // The latch holds the word of the latest read cycle only, so it has to be counted before the
      // next one. AllOnes drops the upper byte on an 8-bit bus, where it carries no data.
      counts[dut] += std::popcount<uint16_t>((Latched(dut) ^ words[i]) & words.AllOnes());
      if (counts[dut] <= limit) continue;
      errors[dut] = {.count = counts[dut], .word = i};
      over_limit |= DutBit(dut);
    }
  }
  return over_limit;
}
