// Special bad-block marks: a table with one code per spare word, from word 0 on.
#pragma once

#include <cstdint>
#include <span>

#include "include/Memory.h"

// A word or byte is marked when it is not all ones. The marks are combined from first to last.
enum SPECIAL_BBMARK_E : uint16_t {
  BBMARK_SKIP = 0,  // as is every value not named here
  BBMARK_WORD_AND = 1,
  BBMARK_WORD_OR = 2,
  BBMARK_LOW_AND = 3,
  BBMARK_LOW_OR = 4,
  BBMARK_HIGH_AND = 5,
  BBMARK_HIGH_OR = 6,
  BBMARK_END = 15,
};

// A table ends at BBMARK_END or at its last entry. Codes beyond the spare area count as BBMARK_SKIP.
using MarkCodes = std::span<const SPECIAL_BBMARK_E>;

// A table that settings or the device decide. A fixed one is simply a constexpr array.
class MarkTable {
 public:
  // `entries` codes, all BBMARK_SKIP but the last, which is BBMARK_END.
  void Take(uint32_t entries, Where where = Where::current()) {
    m_codes.Take(entries, BBMARK_SKIP, HostMemory::kExhausted, where);
    if (entries != 0) m_codes[entries - 1] = BBMARK_END;
  }

  // Has no effect on the closing entry, or beyond it.
  void Set(uint32_t spare_word, SPECIAL_BBMARK_E code) {
    if (!m_codes.empty() && spare_word < m_codes.size() - 1) m_codes[spare_word] = code;
  }

  // Empty before Take.
  MarkCodes Codes() const { return m_codes; }

 private:
  HostArray<SPECIAL_BBMARK_E> m_codes;
};
