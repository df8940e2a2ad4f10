// Socket pin functions and levels, in the host's numbering.
#pragma once

#include <cstdint>

enum PIN_NAME_E : uint32_t {
  PIN_NONE = 0,
  PIN_OE_ALT = 5,
  PIN_WE_ALT = 6,
  PIN_CE_ALT = 7,
  PIN_CE = 8,
  PIN_OE = 9,
  PIN_WE = 10,
  PIN_WP = 12,
  PIN_AUX = 26,
  PIN_A0 = 160,  // address line n is PIN_A0 + n
  PIN_A4 = 164,
  PIN_A5 = 165,
  PIN_A6 = 166,
  PIN_A7 = 167,
  PIN_A9 = 169,
  PIN_A17 = 177,
  PIN_A18 = 178,
  PIN_A19 = 179,
  PIN_A26 = 186,
  PIN_A27 = 187,
  PIN_A28 = 188,
  PIN_A29 = 189,
  PIN_A30 = 190,
  PIN_A31 = 191,
  PIN_EXT1 = 225,
  PIN_EXT2 = 226,
  PIN_EXT3 = 227,
  PIN_EXT4 = 228,
};

enum PIN_LEVEL_E : uint32_t { PIN_LOW = 0, PIN_HIGH = 1 };

enum PIN_MODE_E : uint32_t {
  PIN_MODE_LEVEL = 1,   // holds the level that it is given
  PIN_MODE_STROBE = 4,  // pulses with each bus cycle
};
