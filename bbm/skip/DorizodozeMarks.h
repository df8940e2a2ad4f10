#pragma once

#include "bbm/skip/SkipWithMarks.h"

// A block is bad when the low byte of spare word 4 and any bit of word 5 are both marked.
class DorizodozeMarks : public SkipWithMarks {
 public:
  using SkipWithMarks::SkipWithMarks;

  void Initialize() override {
    SkipWithMarks::Initialize();
    m_marks = MarksAt({5}, WholeWordMark(m_dev_word_size));
    m_marks.Set(4, BBMARK_LOW_AND);
  }
};
