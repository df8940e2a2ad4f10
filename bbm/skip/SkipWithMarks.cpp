#include "bbm/skip/SkipWithMarks.h"

#include <algorithm>

SkipWithMarkSettings::MarkSettings SkipWithMarkSettings::BuildMarkTable(uint32_t entries, Where where) {
  const uint32_t offset = SFValueGetPrivate("Bad Block Marker Offset", where);
  const uint32_t masks = SettingOr("Bad Block Mark Masks", kWholeWord);
  if (offset >= std::min(entries, m_spare_size)) {
    Raise(ERR_GENERAL, "bad block mark offset is over a spare size", where);
  }

  SPECIAL_BBMARK_E code = WholeWordMark(m_dev_word_size, where);
  if (m_dev_width == 16 && masks == kLowByte) code = BBMARK_LOW_AND;
  if (m_dev_width == 16 && masks == kHighByte) code = BBMARK_HIGH_AND;
  m_marks = MarksAt({0, kSmallPageMarkWord}, code, entries);
  if (m_dev_width == 8 || offset > kSmallPageMarkWord) m_marks.Set(offset, code);
  return {offset, masks};
}
