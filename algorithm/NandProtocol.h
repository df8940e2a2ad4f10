// The commands and the status register of a NAND device.
#pragma once

#include <cstdint>

enum NAND_COMMAND_E : uint8_t {
  READ_MAIN_ARRAY = 0x00,
  PROGRAM_CONFIRM = 0x10,
  READ_CONFIRM = 0x30,
  READ_SPARE_ARRAY = 0x50,  // small pages only
  BLOCK_ERASE = 0x60,
  READ_STATUS = 0x70,
  PAGE_PROGRAM = 0x80,
  READ_ID = 0x90,
  ERASE_CONFIRM = 0xD0,
  RESET_DEVICE = 0xFF,
};

enum NAND_STATUS_E : uint16_t {
  STATUS_FAILED = 0x01,
  STATUS_READY = 0x40,  // unless the device record names another bit
  STATUS_WRITABLE = 0x80,
};

inline constexpr uint16_t kErasedWord = 0xFFFF;

// Compare masks: the set bits are ignored.
inline constexpr uint16_t kCompareWord = 0x0000;
inline constexpr uint16_t kCompareLowByte = 0xFF00;
inline constexpr uint16_t kCompareHighByte = 0x00FF;
inline constexpr uint16_t kCompareNothing = 0xFFFF;
