#include "bbm/Scheme.h"
#include "bbm/skip/SkipWithMarks.h"

namespace {

// Large pages on an 8-bit bus, with the mark where small pages have it: in spare byte 5.
class BBMgr_Rurazozu_Nav_Skip : public SkipWithMarks {
 public:
  using SkipWithMarks::SkipWithMarks;
  ~BBMgr_Rurazozu_Nav_Skip() override { dbgprintf("BBMgr_Rurazozu_Nav_Skip: dtor\n"); }

  void Initialize() override {
    if (m_dev_width != 8) Raise(ERR_GENERAL, kUnknownBusWidth);
    m_marks = MarksAt({kSmallPageMarkWord}, BBMARK_LOW_AND, kMarkTableEntries);
    SkipWithMarks::Initialize();
  }
};

}  // namespace

BB_SCHEME(BBMgr_Rurazozu_Nav_Skip, .id = 0x96, .name = "Rurazozu Navigation large blocks",
          .construct = ConstructScheme<BBMgr_Rurazozu_Nav_Skip>)
