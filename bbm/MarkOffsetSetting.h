#pragma once

#include <cstdint>

#include "include/Host.h"

// For targets that treat a large page as four small ones, "Bad Block Marker Offset" = 1 moves the mark
// into the fourth spare section, to spare word `moved_to`. Returns the scheme's mark offset: that word,
// or 0. Raises ERR_GENERAL when the move is asked for on pages of another size than 2048 words.
inline uint32_t MarkOffsetFromSetting(uint32_t main_words, uint32_t moved_to,
                                      Where where = Where::current()) {
  if (Setting("Bad Block Marker Offset") != 1u) return 0;
  if (main_words != 2048) Raise(ERR_GENERAL, "Invalid setting for \"BB Marker Offset\"", where);
  return moved_to;
}
