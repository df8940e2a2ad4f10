// The records that describe one NAND device type and its socket. The host reads DEVPARMS, DEVPINS and
// the sector tables, so their layouts are fixed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "include/AlgorithmTypes.h"
#include "include/Pins.h"

struct DEVPARMS {
  uint32_t hostWord0 = 0;
  uint32_t AdapterNo = 0;
  uint8_t hostByte8 = 0;
  uint16_t MakerID = 0;
  uint16_t DeviceID = 0;      // of the selected die
  uint8_t DataWidth = 0;      // 8 or 16
  uint32_t DevSizeWords = 0;  // bus words, spare areas included
  uint32_t NumSectors = 0;
  uint16_t NumPins = 0;
  uint16_t Supply1Level = 0;
  uint16_t Supply2Level = 0;
  uint16_t Supply3Level = 0;
  uint32_t hostWord20 = 0;
  uint32_t EraseBusyPolls = 0;
  uint32_t ProgBusyPolls = 0;
  uint32_t hostWord2C = 0;
  uint32_t BBMarkOptions = 0;
  uint32_t BusOptions = 0;
  uint32_t ResetOptions = 0;
  uint32_t LayoutOptions = 0;
  uint32_t hostWord40[5] = {};
};

static_assert(sizeof(DEVPARMS) == 84 && offsetof(DEVPARMS, AdapterNo) == 4 &&
              offsetof(DEVPARMS, hostByte8) == 8 && offsetof(DEVPARMS, MakerID) == 10 &&
              offsetof(DEVPARMS, DeviceID) == 12 && offsetof(DEVPARMS, DataWidth) == 14 &&
              offsetof(DEVPARMS, DevSizeWords) == 16 && offsetof(DEVPARMS, NumSectors) == 20 &&
              offsetof(DEVPARMS, NumPins) == 24 && offsetof(DEVPARMS, Supply1Level) == 26 &&
              offsetof(DEVPARMS, hostWord20) == 32 && offsetof(DEVPARMS, EraseBusyPolls) == 36 &&
              offsetof(DEVPARMS, ProgBusyPolls) == 40 && offsetof(DEVPARMS, BBMarkOptions) == 48 &&
              offsetof(DEVPARMS, LayoutOptions) == 60 && offsetof(DEVPARMS, hostWord40) == 64);

enum BBMARK_OPTION_E : uint32_t {
  BBMARK_POSITION_FIELD = 0xFF,  // the mark's spare word, with BBMARK_POSITION_GIVEN
  BBMARK_POSITION_GIVEN = 1 << 15,
};

enum BUS_OPTION_E : uint32_t {
  BUS_TWO_CYCLE_READ = 1 << 0,  // 00h, address, 30h
  // The same; 30h is sent again after a status read, and 8-bit page data goes out with interrupts off.
  BUS_TWO_CYCLE_READ_STRICT = 1 << 4,
  BUS_LOCK_ADDRESS_CYCLES = 1 << 8,  // with interrupts off
  BUS_NO_PIPELINING = 1 << 12,       // a page's status is collected at once
  BUS_TOGGLE_CE_AFTER_COMMAND = 1 << 16,
  BUS_READY_BIT_FIELD = 7 << 20,  // the ready bit's number, with BUS_READY_BIT_GIVEN
  BUS_READY_BIT_GIVEN = 1 << 23,
};

enum RESET_OPTION_E : uint32_t {
  RESET_BEFORE_PROGRAM = 1 << 0,
  RESET_AFTER_ID_READ = 1 << 1,
  RESET_BEFORE_READ = 1 << 2,
  RESET_ONCE_AFTER_ERASE = 1 << 3,  // in place of one per block
  RESET_AFTER_BLOCK_VERIFY = 1 << 4,
  RESET_DATA_CYCLE_BEFORE_SWITCH = 1 << 5,  // 0xFF on the bus before sockets are switched
  RESET_BEFORE_MARK_READ = 1 << 6,
  RESET_POLL_DELAY_FIELD = 0xF << 8,  // n: the program status is polled after 50 x (2^n - 1) us
};

enum LAYOUT_OPTION_E : uint32_t {
  LAYOUT_ERASE_USING_BBM = 1 << 0,
  LAYOUT_REPEAT_COMMANDS = 1 << 1,  // the ID command twice, the status command before every poll
  LAYOUT_NO_STATE_MACHINE = 1 << 2,
  // With none of these three, the bad-block marks are on pages 0 and 1.
  LAYOUT_MARK_ON_LAST_PAGE = 1 << 4,
  LAYOUT_MARK_ON_LAST_PAGE_BUT_ONE = 1 << 5,
  LAYOUT_MARK_ON_FIRST_PAGE = 1 << 6,
  LAYOUT_EXTRA_DIES_FIELD = 0xF << 8,  // the number of dies, less one
  SUBTRACT_STARTBLK = 1 << 12,         // each die numbers its blocks from 0
  LAYOUT_LOCK_READ_ADDRESS = 1 << 30,  // with interrupts off
  LAYOUT_SUPPLY3_FIRST = 1u << 31,
};

// The socket adapters that need more than their records say.
inline constexpr uint32_t kFirstLegacyAdapter = 101;
inline constexpr uint32_t kLastLegacyAdapter = 123;
inline constexpr uint32_t kAdapterJ731 = 731;        // has its SE pin on A9
inline constexpr uint32_t kAdapterWithoutA19 = 740;  // A19 must be left alone

// One socket contact.
struct DEVPINS {
  uint32_t function;
  uint32_t attribute;
};

// One sector (block), in bus words.
struct DEVSECTORS {
  uint32_t firstWord;
  uint32_t lastWord;
};

// A run of equal sectors. A group with no sectors, or of size 0, ends the table.
struct DEVSECTORGROUPS {
  uint32_t startHigh;
  uint32_t startLow;
  uint32_t sectorWords;
  uint32_t numSectors;
};

static_assert(sizeof(DEVPINS) == 8 && sizeof(DEVSECTORS) == 8 && sizeof(DEVSECTORGROUPS) == 16);

// The 64-bit device record. The module only hands it to the host.
struct DEVPARMS_64;

// The geometry and timing. On its own it is the obsolete record, fit for legacy adapters only.
struct StdNandParams {
  uint32_t devBlocks = 0;
  uint32_t imageBlocks = 0;
  uint32_t pagesPerBlock = 0;
  uint32_t maxBadBlocks = 0;
  uint32_t mainWords = 0;
  uint32_t spareWords = 0;
  uint32_t aleStyle = 0;  // 0: 1 + 2 column and row cycles; 1: 1 + 3; 2, 4: 2 + 2; 3, 5-7: 2 + 3
  uint32_t readBusyPolls = 0;
  uint32_t resetBusyPolls = 0;
};

struct StdNandParamsPins {
  StdNandParams chip;
  PIN_NAME_E pinWE = PIN_NONE;
  PIN_NAME_E pinOE = PIN_NONE;
  PIN_NAME_E pinALE = PIN_NONE;
  PIN_NAME_E pinCLE = PIN_NONE;
  PIN_NAME_E pinCE = PIN_CE;
  PIN_NAME_E pinSE = PIN_NONE;
  const char* schemeSetting = nullptr;  // null: "Bad block handling type"
  uint32_t hostBlockOffset = 0;         // added to a block before the host's selection is asked
  uint8_t waitStates = 0;
};

static_assert(sizeof(void*) != 4 ||
              (sizeof(StdNandParamsPins) == 72 && offsetof(StdNandParamsPins, pinWE) == 36 &&
               offsetof(StdNandParamsPins, schemeSetting) == 60));

// Where one host sector lies in the one-time-programmable area.
struct NAND_OTP_Item {
  uint32_t sector;
  uint32_t block;
  uint32_t page;
  uint32_t column;
};

enum OTP_FLAG_E : uint8_t { OTP_SEND_READ_CONFIRM = 1 << 0, OTP_SEND_PROGRAM_CONFIRM = 1 << 1 };

struct NAND_OTP_Info {
  uint32_t numItems = 0;
  uint8_t numEntryCommands = 0;
  uint8_t entryCommands[14] = {};
  uint8_t flags = 0;
  uint8_t readConfirm = 0;
  uint8_t programConfirm = 0;
  const NAND_OTP_Item* items = nullptr;
};

static_assert(sizeof(void*) != 4 || (sizeof(NAND_OTP_Info) == 28 && offsetof(NAND_OTP_Info, flags) == 19 &&
                                     offsetof(NAND_OTP_Info, items) == 24));

// One die; its blocks are in the numbering of the whole device.
struct NandDieInfo {
  uint32_t deviceID;
  PIN_NAME_E pinCE;
  uint32_t firstBlock;
  uint32_t lastBlock;
};

// The part of the device and of the image that a job may use, in bytes. All 0: no window.
struct DieWindow {
  uint64_t dieAvailStart = 0;
  uint64_t dieImageStart = 0;
  uint64_t dieAvailEnd = 0;
  uint64_t dieImageEnd = 0;
  uint64_t wholeAvailSize = 0;
};

// All that a StdNand is built from. The records must outlive it.
struct DeviceDefinition {
  DEVPARMS* parms = nullptr;
  DEVPINS* pins = nullptr;
  // One of these two.
  std::span<DEVSECTORS> sectors = {};
  DEVSECTORGROUPS* sectorGroups = nullptr;
  // One of these two.
  const StdNandParamsPins* params = nullptr;
  const StdNandParams* obsoleteParams = nullptr;
  // Optional.
  const NAND_OTP_Info* otp = nullptr;
  const NandDieInfo* dies = nullptr;  // as many as LayoutOptions says
  DEVPARMS_64* parms64 = nullptr;
  AlgorithmTypes::ALGO_TYPE_E type = AlgorithmTypes::ALGO_TYPE_FLASH64;
  DieWindow window = {};
  bool use8BitMark = false;  // a 16-bit device whose bad-block mark is one byte
};

// The device of this build (devices/), as writable data of the module.
extern DeviceDefinition theDevice;
