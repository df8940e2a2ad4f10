// Plain skipping for targets that keep their bad-block marks elsewhere than the factory does.
#pragma once

#include "bbm/SpecialMarks.h"
#include "bbm/skip/BBMgr_Skip.h"

// A scheme builds `m_marks` in its Initialize.
class SkipWithMarks : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BBMgr_Skip;

  MarkCodes GetSpecialBBmark() override { return m_marks.Codes(); }

 protected:
  MarkTable m_marks;
};

// The marks are in spare words 0 and 5 and in the word that "Bad Block Marker Offset" names. On a 16-bit bus
// "Bad Block Mark Masks" says which bytes count, and an offset from 1 to 4 adds nothing.
class SkipWithMarkSettings : public SkipWithMarks {
 public:
  using SkipWithMarks::SkipWithMarks;

 protected:
  enum MARK_MASKS_E : uint32_t { kWholeWord = 0, kLowByte = 1, kHighByte = 2 };
  struct MarkSettings {
    uint32_t offset;
    uint32_t masks;  // any unknown value counts as kWholeWord
  };

  // Builds a table of `entries` codes, the closing one included, and returns what it was made from. Raises
  // ERR_GENERAL when the offset is missing, or outside the table or the spare area.
  MarkSettings BuildMarkTable(uint32_t entries, Where where = Where::current());
};
