/*
 * Ties an algorithm to its programming API, caches the host's addresses and compare registers,
 * switches the three supplies, and destroys an algorithm through its base pointer. ProgApiPtrSet
 * has to come before Initialize, which otherwise does nothing, and before PowerUp and PowerDown,
 * which need the API.
 */
#include "include/KSAlgorithm.h"

#include "include/FlashAlg64.h"
#include "include/LM_Phapi.h"
#include "platform/Kernel.h"

KSAlgorithm::KSAlgorithm(DEVPARMS* parms, DEVPINS* pins, ALGO_TYPE_E type, PROG_API_TYPE_E api_type)
    : m_DevParms(parms), m_pDevPins(pins), m_AlgoType(type), m_APIType(api_type) {
  dbgprintf("KSAlgorithm Constructed\n");
}

void KSAlgorithm::ProgApiPtrSet(ProgAPI* api) {
  m_pProgAPI = api;
  if (APITypeGet() == PROG_API_TYPE_FLASHPROGAPI) theLM_Phapi.LMRegisterAPI(static_cast<FlashProgAPI*>(api));
}

void KSAlgorithm::Initialize() {
  if (m_pProgAPI == nullptr) return;
  const platform::Address device = m_pProgAPI->DevBaseAddrGet();
  const platform::Address gang = m_pProgAPI->GangSktBaseAddrGet();
  m_HostAddr = {device, gang, device, gang, device, gang};
  m_pCmpData = platform::Register16(m_pProgAPI->CmpDataAddrGet());
  m_pCmpMask = platform::Register16(m_pProgAPI->CmpMaskAddrGet());
  dbgprintf("KSAlgorithm Initialized\n");
}

int KSAlgorithm::PowerUp() {
  m_pProgAPI->Supply1Set(m_DevParms->Supply1Level, true);
  m_pProgAPI->Supply2Set(m_DevParms->Supply2Level, true);
  return m_pProgAPI->Supply3Set(m_DevParms->Supply3Level, true);
}

int KSAlgorithm::PowerDown() {
  m_pProgAPI->Supply1Set(0, true);
  m_pProgAPI->Supply2Set(0, true);
  return m_pProgAPI->Supply3Set(0, true);
}

// The kind bits of the type decide how the object is released, since the kinds need different
// casts. Null is ignored, and an unlisted kind is left alone.
void KSAlgorithm::AlgorithmDestruct(KSAlgorithm* algorithm) {
  if (algorithm == nullptr) return;
  // The kinds without a name belong to other algorithm families.
  switch (algorithm->AlgoTypeGet() & kAlgoKindField) {
    case 3:
    case 4: delete static_cast<DeletableFlashAlg*>(algorithm); break;
    case ALGO_TYPE_FLASH64:
    case 8:
    case 9:
      if ((algorithm->m_AlgoType & kLivesInPool) != 0) {
        dbgprintf("KSAlg Destruct: manual delete from LM_Phapi buffer\n");
        // AlignedBufFree drops the newest pool block whatever pointer it gets, so this object must
        // be the last one allocated from the pool.
        FlashAlg64* const whole = &FlashAlg64::Of(*algorithm);
        whole->~FlashAlg64();
        LM_Phapi::AlignedBufFree(whole);
        break;
      }
      [[fallthrough]];
    case 6: delete &FlashAlg64::Of(*algorithm); break;
    default: break;
  }
}
