// What the codes of a special bad-block-mark table mean, for the scan and for the check of image pages.
#pragma once

#include <cstdint>
#include <optional>

#include "algorithm/NandProtocol.h"
#include "bbm/MarkTable.h"

struct MarkCompare {
  uint16_t ignored_bits;
  bool is_and;  // else OR
};

// Nothing for a code that compares nothing.
constexpr std::optional<MarkCompare> CompareOf(SPECIAL_BBMARK_E code) {
  switch (code) {
    case BBMARK_WORD_AND: return MarkCompare{kCompareWord, true};
    case BBMARK_WORD_OR: return MarkCompare{kCompareWord, false};
    case BBMARK_LOW_AND: return MarkCompare{kCompareLowByte, true};
    case BBMARK_LOW_OR: return MarkCompare{kCompareLowByte, false};
    case BBMARK_HIGH_AND: return MarkCompare{kCompareHighByte, true};
    case BBMARK_HIGH_OR: return MarkCompare{kCompareHighByte, false};
    default: return std::nullopt;
  }
}

// The codes in front of BBMARK_END.
inline MarkCodes BeforeEnd(MarkCodes codes) { return {codes.begin(), std::ranges::find(codes, BBMARK_END)}; }

// Of these, the ones that lie inside a spare area of `words` words.
inline MarkCodes WithinSpare(MarkCodes codes, uint32_t words) {
  return BeforeEnd(codes.first(std::min<size_t>(codes.size(), words)));
}
