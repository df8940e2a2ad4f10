// The NAND FPGA's register map.
#pragma once

#include <cstdint>

#include "platform/Bus.h"

namespace fpga {

// Registers by the index that the host's RegAddrGet takes.
enum RegisterIndex : uint32_t {
  kDutData = 0,  // 0-3, 16 bits: what DUT i is sent, or compared with, in a per-DUT cycle
  kControl = 4,  // 32 bits
  kMode = 5,
  kDutSelect = 6,
  kDutDataSelect = 7,
  kPinSetup = 8,  // 32 bits
  kLegacySetup = 9,
  kVersion = 12,      // 32 bits: revision in the top byte, version in the low half
  kDutLatch = 13,     // 13-16: what DUT i returned in the last read cycle
  kStrobeRoute = 21,  // as 16 bits: OE and WE on address lines; as 32 bits: the oscillator's frequency
  kLegacyControl = 26,
};

// kControl. Outside legacy mode, bit n drives address line n, and so the ALE and CLE pins.
inline constexpr uint32_t kLegacyChipEnables = 0x0F;  // one per DUT; 1 = high
inline constexpr uint32_t kLegacyCle = 0x10;
inline constexpr uint32_t kLegacyAle = 0x20;
inline constexpr uint32_t kDriveDataPins = 0x40;  // in kPinSetup too

// kMode
inline constexpr uint16_t kPerDutCompare = 1 << 0;
inline constexpr uint16_t kGngWaitState = 1 << 7;
inline constexpr uint16_t kSingleSocket = 1 << 9;
inline constexpr uint16_t kOscillatorOn = 1 << 12;
inline constexpr uint16_t kExternalPinsOn = 1 << 14;

// kDutSelect
inline constexpr int kReadDutShift = 8;
inline constexpr uint16_t kReadDutField = 0x0300;
inline constexpr uint16_t kByteSwap = 1 << 11;
inline constexpr int kActiveDutsShift = 12;
inline constexpr uint16_t kActiveDutsField = 0xF000;

// kDutDataSelect
inline constexpr uint16_t kPerDutData = 0xFFFF;

// kPinSetup, kStrobeRoute
inline constexpr uint32_t kOscillatorOff = 1u << 31;
inline constexpr int kOscFrequencyShift = 16;
inline constexpr uint32_t kOscFrequencyField = 0x00FF0000;

// kLegacyControl
inline constexpr uint16_t kAddressShift = 1 << 1;
inline constexpr uint16_t kNandLegacyMode = 1 << 4;
inline constexpr uint16_t kLegacyPins = 1 << 8;
inline constexpr uint16_t kAddressShift32 = 1 << 10;

// kVersion
inline constexpr uint16_t kVersionAccelerated = 0xF110;
inline constexpr uint16_t kVersionAcceleratedAlt = 0xF111;
inline constexpr uint16_t kVersionTsop16 = 0xF019;

// The FPGA's base, from the address of any indexed register.
constexpr platform::Address BaseOf(platform::Address address) { return address & ~platform::Address{0xFFFF}; }

// Registers and memories by their offset from the base. All but kScope are 32 bits wide, and exist on
// the accelerated FPGA only.
enum Offset : uint32_t {
  kScope = 0x0C,
  kMachineControl = 0x80,
  kMachineConfig = 0x84,
  kMachineStart = 0x88,
  kMachineCompare = 0x8C,  // bit i: DUT i differed; bit 4 + i: in more than 15 bits
  kSwitchMasks = 0x90,     // three
  kPinRouting = 0xA0,
  kBitErrors = 0xA4,  // four bits per DUT
  kExternalPins = 0xA8,
  kBusyWait = 0xAC,
  kBlockRam0 = 0x10000,
  kAddressSlots = 0x12000,  // two
  kBlockRam2 = 0x14000,     // from revision 4 on
};

inline constexpr uint16_t kScopePin = 1 << 7;
inline constexpr uint32_t kBlockRamWords = 2048;
inline constexpr uint32_t kAddressSlotWords = 8;

// kMachineControl, written
inline constexpr uint32_t kStartProgram = 0x100;
inline constexpr uint32_t kStartInterleavedCompare = 0x200;
inline constexpr uint32_t kStartCompare = 0x400;
inline constexpr uint32_t kMachineReset = 0x10000;
// kMachineControl, read: the low byte is 0 when the machine is done
inline constexpr uint32_t kMachineTimeout = 1 << 0;
inline constexpr int kDutTimeoutShift = 4;

// kMachineConfig
inline constexpr uint32_t kAddressCyclesField = 0x7;
inline constexpr uint32_t kTwoCycleRead = 1 << 4;
inline constexpr uint32_t kInterleavedVerify = 1 << 5;
inline constexpr uint32_t kWidth8 = 0x300;
inline constexpr uint32_t kWidth16 = 0x400;
inline constexpr int kWaitStatesShift = 12;
inline constexpr uint32_t kWaitStatesField = 0x7000;

// kMachineStart
inline constexpr uint32_t kWordCountField = 0xFFFF;
inline constexpr int kBufferOffsetShift = 16;
inline constexpr uint32_t kSecondBuffer = 1 << 29;

}  // namespace fpga
