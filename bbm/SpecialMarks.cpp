#include "bbm/SpecialMarks.h"

#include <algorithm>

void RequireKnownBusWidth(uint32_t word_size, const char* message, Where where) {
  if (word_size != 1 && word_size != 2) Raise(ERR_GENERAL, message, where);
}

SPECIAL_BBMARK_E WholeWordMark(uint32_t word_size, Where where) {
  RequireKnownBusWidth(word_size, kUnknownBusWidth, where);
  return word_size == 1 ? BBMARK_LOW_AND : BBMARK_WORD_AND;
}

MarkTable MarksAt(std::initializer_list<uint32_t> words, SPECIAL_BBMARK_E code, uint32_t entries) {
  MarkTable table;
  table.Take(entries);
  for (const uint32_t word : words) table.Set(word, code);
  return table;
}

MarkTable MarksAt(std::initializer_list<uint32_t> words, SPECIAL_BBMARK_E code) {
  return MarksAt(words, code, std::max(words) + 2);
}

MarkTable SmallPageMarks(uint32_t word_size) {
  return MarksAt({0, kSmallPageMarkWord}, WholeWordMark(word_size));
}

MarkTable MarksFromSettings(uint32_t word_size, uint32_t main_bytes, uint32_t entries) {
  constexpr uint32_t kLowByteOnly = 1;
  constexpr uint32_t kHighByteOnly = 2;
  const bool valid = SettingOr("Special BB Mark Valid", 0) != 0;
  const uint32_t offset = SettingOr("Bad Block Marker Offset", 0);
  const uint32_t masks = SettingOr("Bad Block Mark Masks", 0);

  SPECIAL_BBMARK_E code = WholeWordMark(word_size);
  if (valid && word_size == 2 && masks == kLowByteOnly) code = BBMARK_LOW_AND;
  if (valid && word_size == 2 && masks == kHighByteOnly) code = BBMARK_HIGH_AND;

  MarkTable table = MarksAt({0}, code, entries);
  if (main_bytes == 512) table.Set(kSmallPageMarkWord, code);
  if (valid) table.Set(offset, code);
  return table;
}
