#include "bbm/Scheme.h"
#include "bbm/skip/SkipWithMarks.h"

namespace {

// A block is bad when spare words 4 and 5 are both marked.
class BBMgr_Skip_BBFlag : public SkipWithMarks {
 public:
  using SkipWithMarks::SkipWithMarks;
  ~BBMgr_Skip_BBFlag() override { dbgprintf("BBMgr_Skip_BBFlag: dtor\n"); }

  void Initialize() override {
    SkipWithMarks::Initialize();
    m_marks = MarksAt({4, 5}, WholeWordMark(m_dev_word_size));
  }
};

}  // namespace

BB_SCHEME(BBMgr_Skip_BBflag, .id = 0x47, .name = "Skip with Specail Bad Block flag",
          .construct = ConstructScheme<BBMgr_Skip_BBFlag>)
