#pragma once

#include "bbm/skip/SkipWithMarks.h"

// A block is bad when the low byte of spare word 4 and any bit of word 5 are both marked.
class DorizodozeMarks : public SkipWithFixedMarks {
 public:
  using SkipWithFixedMarks::SkipWithFixedMarks;

 private:
  static constexpr auto kMarks8 = LowByteMarks<6>({4, 5});
  static constexpr std::array kMarks16 = {BBMARK_SKIP,    BBMARK_SKIP,     BBMARK_SKIP, BBMARK_SKIP,
                                          BBMARK_LOW_AND, BBMARK_WORD_AND, BBMARK_END};

  FixedMarks Marks() const override { return {kMarks8, kMarks16}; }
};
