#include "bbm/Scheme.h"
#include "bbm/SpecialMarks.h"
#include "bbm/images/FlashFxScheme.h"

namespace {

// FlashFX 1.11 for images that use the spare area: a block is only bad when spare words 0 and 5 both say so.
class BBMgrFFXSA : public FlashFxScheme {
 public:
  using FlashFxScheme::FlashFxScheme;
  ~BBMgrFFXSA() override { dbgprintf("BBMgrFFXSA: dtor\n"); }

  void Initialize() override {
    FlashFxScheme::Initialize();
    dbgprintf("m_dev_word_size == %d\n", m_dev_word_size);
    m_pSpecialBBMark = SmallPageMarks(m_dev_word_size);
  }

  MarkCodes GetSpecialBBmark() override { return m_pSpecialBBMark.Codes(); }

 private:
  FlashFxFormat MapFormat() const override { return Format1_11InWords(); }

  MarkTable m_pSpecialBBMark;
};

}  // namespace

BB_SCHEME(BBMgr_FFX_with_SA, .id = 0x67, .name = "Datalight FlashFX Pro 1.11",
          .construct = ConstructScheme<BBMgrFFXSA>)
