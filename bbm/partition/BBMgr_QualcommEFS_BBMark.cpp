#include "bbm/Scheme.h"
#include "bbm/SpecialMarks.h"
#include "bbm/partition/EfsSkip.h"

namespace {

// A block is bad when spare words 0 and 5 are both marked.
class BBMgr_QualcommEFS_BBMark : public EfsSkip {
 public:
  using EfsSkip::EfsSkip;
  ~BBMgr_QualcommEFS_BBMark() override { dbgprintf("BBMgr_QualcommEFS_BBMark: dtor\n"); }

  void Initialize() override {
    InitializeLayout();
    m_pSpecialBBmark = SmallPageMarks(m_dev_word_size);
  }

  MarkCodes GetSpecialBBmark() override { return m_pSpecialBBmark.Codes(); }

 private:
  MarkTable m_pSpecialBBmark;
};

}  // namespace

BB_SCHEME(BBMgr_QualcommEFS_BBMark, .id = 0x45, .name = "Qualcomm EFS with Special BBMark",
          .construct = ConstructScheme<BBMgr_QualcommEFS_BBMark>)
