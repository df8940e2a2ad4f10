#include "bbm/Scheme.h"
#include "bbm/skip/SkipWithMarks.h"

namespace {

// A block is bad when spare words 4 and 5 are both marked.
class BBMgr_Skip_BBFlag : public SkipWithFixedMarks {
 public:
  using SkipWithFixedMarks::SkipWithFixedMarks;
  ~BBMgr_Skip_BBFlag() override { dbgprintf("BBMgr_Skip_BBFlag: dtor\n"); }

 private:
  static constexpr auto kMarks8 = LowByteMarks<6>({4, 5});
  static constexpr std::array kMarks16 = {BBMARK_SKIP,     BBMARK_SKIP,     BBMARK_SKIP, BBMARK_SKIP,
                                          BBMARK_WORD_AND, BBMARK_WORD_AND, BBMARK_END};

  FixedMarks Marks() const override { return {kMarks8, kMarks16}; }
};

}  // namespace

BB_SCHEME(BBMgr_Skip_BBflag, .id = 0x47, .name = "Skip with Specail Bad Block flag",
          .construct = ConstructScheme<BBMgr_Skip_BBFlag>)
