#include "bbm/Scheme.h"
#include "bbm/skip/SkipWithMarks.h"

namespace {

// Large pages on an 8-bit bus, with the mark where small pages have it: in spare byte 5.
class BBMgr_Rurazozu_Nav_Skip : public SkipWithFixedMarks {
 public:
  using SkipWithFixedMarks::SkipWithFixedMarks;
  ~BBMgr_Rurazozu_Nav_Skip() override { dbgprintf("BBMgr_Rurazozu_Nav_Skip: dtor\n"); }

  void Initialize() override {
    Marks().For(m_dev_width);  // a wrong bus is refused before any setting is read
    SkipWithFixedMarks::Initialize();
  }

 private:
  static constexpr auto kMarks = LowByteMarks<63>({5});

  FixedMarks Marks() const override { return {.x8 = kMarks, .x16 = {}}; }
};

}  // namespace

BB_SCHEME(BBMgr_Rurazozu_Nav_Skip, .id = 0x96, .name = "Rurazozu Navigation large blocks",
          .construct = ConstructScheme<BBMgr_Rurazozu_Nav_Skip>)
