// The tables of special bad-block marks that several families build. In each, a block is bad when all of the
// named spare words are marked. `word_size` is the bus width in bytes.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "bbm/MarkTable.h"

inline constexpr uint32_t kMarkTableEntries = 64;
inline constexpr uint32_t kSmallPageMarkWord = 5;
inline constexpr char kUnknownBusWidth[] = "device data width specified niether 16 nor 8!?";

// Raises ERR_GENERAL with `message` for a bus of neither 8 nor 16 bits.
void RequireKnownBusWidth(uint32_t word_size, const char* message = kUnknownBusWidth,
                          Where where = Where::current());
// The code that looks at a whole bus word. Raises ERR_GENERAL for a bus of neither 8 nor 16 bits.
SPECIAL_BBMARK_E WholeWordMark(uint32_t word_size, Where where = Where::current());

// `code` at the given spare words, in a table of `entries`.
MarkTable MarksAt(std::initializer_list<uint32_t> words, SPECIAL_BBMARK_E code, uint32_t entries);
// The same in a table that ends behind the last of the words.
MarkTable MarksAt(std::initializer_list<uint32_t> words, SPECIAL_BBMARK_E code);

// Words 0 and 5.
MarkTable SmallPageMarks(uint32_t word_size);
// Word 0, word 5 on small pages, and with "Special BB Mark Valid" the word "Bad Block Marker Offset", unless
// it lies outside the table. "Bad Block Mark Masks" may then narrow 16-bit words to their low or high byte.
MarkTable MarksFromSettings(uint32_t word_size, uint32_t main_bytes, uint32_t entries = kMarkTableEntries);
