// The root of the interface ladder through which the host drives an algorithm. The host calls by slot:
// the order of the virtual operations, here and in FlashAlg.h and FlashAlg64.h, is fixed.
#pragma once

#include <array>
#include <cstdint>

#include "include/AlgorithmTypes.h"
#include "include/DeviceRecords.h"
#include "include/FlashProgAPI.h"

class KSAlgorithm : public AlgorithmTypes {
 public:
  KSAlgorithm(DEVPARMS* parms, DEVPINS* pins, ALGO_TYPE_E type = ALGO_TYPE_PLAIN,
              PROG_API_TYPE_E api_type = PROG_API_TYPE_PROGAPI);
  KSAlgorithm(const KSAlgorithm&) = delete;
  KSAlgorithm& operator=(const KSAlgorithm&) = delete;

  // Takes the host from the handshake. No other operation may be called before it.
  virtual void ProgApiPtrSet(ProgAPI* api);
  // Prepares a job; raises when it cannot be run.
  virtual void Initialize();
  virtual DEVPARMS* GetDevParms() { return m_DevParms; }
  virtual DEVPINS* GetDevPins() { return m_pDevPins; }
  virtual uint32_t AlgoTypeGet() { return m_AlgoType; }
  virtual PROG_API_TYPE_E APITypeGet() { return m_APIType; }
  // The values of these two are no result codes: their failures are raised or reported.
  virtual int PowerUp();
  virtual int PowerDown();

  // Destroys and frees an algorithm in the way of its kind. Null and unknown kinds are left alone.
  static void AlgorithmDestruct(KSAlgorithm* algorithm);

 protected:
  // The type word: an ALGO_TYPE_E, and whether the object lives in the object pool.
  static constexpr uint32_t kAlgoKindField = 0xFFFF;
  static constexpr uint32_t kLivesInPool = 1u << 31;

  ~KSAlgorithm() = default;

  ProgAPI* m_pProgAPI = nullptr;
  DEVPARMS* m_DevParms;
  DEVPINS* m_pDevPins;
  uint32_t m_AlgoType;
  PROG_API_TYPE_E m_APIType;
  std::array<platform::Address, 6> m_HostAddr = {};
  platform::Register16 m_pCmpData;  // the compare's expected value
  platform::Register16 m_pCmpMask;  // the bits that the compare ignores
};

// Builds the algorithm for this build's device in the object pool; null when the pool cannot hold it.
KSAlgorithm* AlgoCreate();
