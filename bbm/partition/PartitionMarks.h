// The special bad-block marks that only the multiple-partition schemes have.
#pragma once

#include <cstdint>

#include "bbm/SpecialMarks.h"

// For a controller that keeps 528-byte sectors: bytes 0 and 53, or words 0 and 5.
inline MarkTable NfcMarks(uint32_t word_size) {
  return word_size == 1 ? MarksAt({0, 53}, BBMARK_LOW_AND) : SmallPageMarks(word_size);
}
