// Plain skipping for targets that keep their bad-block marks elsewhere than the factory does.
#pragma once

#include <array>
#include <initializer_list>

#include "bbm/skip/BBMgr_Skip.h"

inline constexpr char kUnknownBusWidth[] = "device data width specified niether 16 nor 8!?";

// A table that looks at the low bytes of the given spare words, and ends at entry `kEnd`. The block is bad
// when all of them are marked.
template <size_t kEnd>
constexpr std::array<SPECIAL_BBMARK_E, kEnd + 1> LowByteMarks(std::initializer_list<size_t> words) {
  std::array<SPECIAL_BBMARK_E, kEnd + 1> codes = {};
  for (const size_t word : words) codes[word] = BBMARK_LOW_AND;
  codes[kEnd] = BBMARK_END;
  return codes;
}

// A target's mark table for each bus width; empty for a width that it does not have.
struct FixedMarks {
  MarkCodes x8;
  MarkCodes x16;
  const char* refusal = kUnknownBusWidth;

  // Raises ERR_GENERAL with `refusal` when there is no table for this width.
  MarkCodes For(uint32_t bus_width, Where where = Where::current()) const {
    const MarkCodes codes = bus_width == 8 ? x8 : bus_width == 16 ? x16 : MarkCodes();
    if (codes.empty()) Raise(ERR_GENERAL, refusal, where);
    return codes;
  }
};

class SkipWithFixedMarks : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BBMgr_Skip;

  void Initialize() override;
  MarkCodes GetSpecialBBmark() override { return Marks().For(m_dev_width); }

 protected:
  virtual FixedMarks Marks() const = 0;
};

// The marks are in spare words 0 and 5 and in the word that "Bad Block Marker Offset" names. On a 16-bit bus
// "Bad Block Mark Masks" says which bytes count, and an offset from 1 to 4 adds nothing.
class SkipWithMarkSettings : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BBMgr_Skip;

  MarkCodes GetSpecialBBmark() override { return m_marks.Codes(); }

 protected:
  enum MARK_MASKS_E : uint32_t { kWholeWord = 0, kLowByte = 1, kHighByte = 2 };
  struct MarkSettings {
    uint32_t offset;
    uint32_t masks;  // any unknown value counts as kWholeWord
  };

  // Builds a table of `entries` codes, the closing one included, and returns what it was made from. Raises
  // ERR_GENERAL when the offset is missing, or outside the table or the spare area.
  MarkSettings BuildMarkTable(uint32_t entries, Where where = Where::current());

 private:
  MarkTable m_marks;
};
