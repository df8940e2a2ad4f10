#include "bbm/skip/SkipWithMarks.h"

#include <algorithm>

void SkipWithFixedMarks::Initialize() {
  BBMgr_Skip::Initialize();
  Marks().For(m_dev_width);
}

SkipWithMarkSettings::MarkSettings SkipWithMarkSettings::BuildMarkTable(uint32_t entries, Where where) {
  constexpr uint32_t kSmallPageMark = 5;
  const uint32_t offset = SFValueGetPrivate("Bad Block Marker Offset", where);
  const uint32_t masks = SettingOr("Bad Block Mark Masks", kWholeWord);
  if (offset >= std::min(entries, m_spare_size)) {
    Raise(ERR_GENERAL, "bad block mark offset is over a spare size", where);
  }
  if (m_dev_width != 8 && m_dev_width != 16) Raise(ERR_GENERAL, kUnknownBusWidth, where);

  const SPECIAL_BBMARK_E code = m_dev_width == 8 || masks == kLowByte ? BBMARK_LOW_AND
                                : masks == kHighByte                  ? BBMARK_HIGH_AND
                                                                      : BBMARK_WORD_AND;
  m_marks.Take(entries, where);
  m_marks.Set(0, code);
  m_marks.Set(kSmallPageMark, code);
  if (m_dev_width == 8 || offset > kSmallPageMark) m_marks.Set(offset, code);
  return {offset, masks};
}
