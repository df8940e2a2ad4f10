#include "bbm/Scheme.h"
#include "bbm/ecc/Hamming.h"
#include "bbm/ecc/TwoLaneHamming.h"
#include "bbm/images/FlashFxScheme.h"

namespace {

// FlashFX 3.0 for a controller that checks every sector of the map page against a six-byte code.
class BBMgrDatalight_v3MVECC : public FlashFx3Scheme {
 public:
  using FlashFx3Scheme::FlashFx3Scheme;
  ~BBMgrDatalight_v3MVECC() override { dbgprintf("BBMgrDatalight_v3MVECC: dtor\n"); }

  void Initialize() override {
    FlashFx3Scheme::Initialize();
    RequirePageToFit(MonahansCodeOffset(m_mainarea_sz_bytes / kEccSectorBytes) <= m_spare_sz_bytes);
  }

 private:
  void FinishMapPage(Bytes page) const override {
    PutMonahansCodes(MainArea(page), SpareArea(page), m_dev_word_size);
  }
};

}  // namespace

BB_SCHEME(BBMgr_Datalight_v3_MVECC, .id = 0x8E, .name = "FlashFX Pro 3.0 with MarvelECC",
          .construct = ConstructScheme<BBMgrDatalight_v3MVECC>)
