// Flash algorithms that take the image chunk by chunk and may carry 64-bit device records.
#pragma once

#include "include/FlashAlg.h"
#include "include/ImagePageInfo.h"

// Joins three interfaces in one object: image operations that take a chunk, the plain flash
// operations, and getters for the 64-bit records. A caller that holds a KSAlgorithm converts it
// with Of and then passes ImagePageInfo chunks to Program, Verify or Read. Operations that a
// derived algorithm leaves alone raise through FlashAlg's Unsupported, so ProgApiPtrSet must have
// run before them.
class AlgImagePaging : public AlgorithmTypes {
 public:
  virtual ~AlgImagePaging() = default;
  virtual OP_RESULT_E Program(ImagePageInfo& info) = 0;
  virtual OP_RESULT_E Verify(ImagePageInfo& info) = 0;
  virtual OP_RESULT_E VerifySecProt() = 0;
  virtual OP_RESULT_E Read(ImagePageInfo& info) = 0;
  // Clears `*out` for every query, even the supported one, so the answer lies in the return value
  // alone. `out` may be null.
  virtual bool IsSupported(ALG_SUPPORT_QUERY_E query, void** out) {
    if (out != nullptr) *out = nullptr;
    return query == ALG_SUPPORT_IMAGE_PAGING;
  }
};

class Alg64 {
 public:
  // Keeps both pointers without owning them: the destructor frees neither. FlashAlg64 passes null
  // for both by default, so the getters can return null.
  Alg64(DEVSECTORGROUPS* groups, DEVPARMS_64* parms) : m_pDevSectorGroups(groups), m_pDevParms64(parms) {}

  virtual DEVSECTORGROUPS* GetDevSectorGroups() { return m_pDevSectorGroups; }
  virtual DEVPARMS_64* GetDevParms64() { return m_pDevParms64; }
  virtual ~Alg64() = default;

 protected:
  DEVSECTORGROUPS* m_pDevSectorGroups;
  DEVPARMS_64* m_pDevParms64;
};

// The KSAlgorithm interface that the host holds is not the start of this object: the host reaches the
// image operations through Of().
class FlashAlg64 : public AlgImagePaging, public FlashAlg, public Alg64 {
 public:
  FlashAlg64(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, ALGO_TYPE_E type = ALGO_TYPE_FLASH64,
             DEVSECTORGROUPS* groups = nullptr, DEVPARMS_64* parms64 = nullptr)
      : FlashAlg(parms, pins, sectors, type), Alg64(groups, parms64) {}

  // The whole object behind the interface of an algorithm of kind 5, 6, 8 or 9.
  static FlashAlg64& Of(KSAlgorithm& algorithm) { return static_cast<FlashAlg64&>(algorithm); }

  using FlashAlg::Program;
  using FlashAlg::Read;
  using FlashAlg::Verify;

  // The chunk forms overload the Program, Verify and Read without arguments and do not replace
  // them; those still raise from FlashAlg.
  OP_RESULT_E Program(ImagePageInfo&) override { return Unsupported(kSource, RESULT_SETUP_FAILED); }
  OP_RESULT_E Verify(ImagePageInfo&) override { return Unsupported(kSource, RESULT_SETUP_FAILED); }
  OP_RESULT_E VerifySecProt() override { return Unsupported(kSource, RESULT_SETUP_FAILED); }
  OP_RESULT_E Read(ImagePageInfo&) override { return Unsupported(kSource, RESULT_SETUP_FAILED); }
  // Not part of AlgImagePaging, so calling it takes a FlashAlg64.
  virtual OP_RESULT_E ReadSecProt() { return Unsupported(kSource, RESULT_SETUP_FAILED); }

  // From here on the overrides repeat FlashAlg's defaults so that a raise names this source and
  // its line; without them it would report FlashAlg.h.
  int PowerUp() override { return Unsupported(kSource, 0); }
  int PowerDown() override { return Unsupported(kSource, 0); }
  bool IDCheck() override { return Unsupported(kSource, false); }
  OP_RESULT_E BlankCheck() override { return Unsupported(kSource, RESULT_SETUP_FAILED); }
  OP_RESULT_E Erase() override { return Unsupported(kSource, RESULT_SETUP_FAILED); }
  OP_RESULT_E Protect() override { return Unsupported(kSource, RESULT_SETUP_FAILED); }
  int Function1(void*, int) override { return Unsupported(kSource, 0); }
  int Function2(void*, int) override { return Unsupported(kSource, 0); }
  int Function3(void*, int) override { return Unsupported(kSource, 0); }
  int Op1(void*, int) override { return Unsupported(kSource, 0); }
  int Op2(void*, int) override { return Unsupported(kSource, 0); }
  int Op3(void*, int) override { return Unsupported(kSource, 0); }
  int EraseBlock(int) override { return Unsupported(kSource, 0); }
  int ProgramBlock(int) override { return Unsupported(kSource, 0); }
  int ProtectBlock(int) override { return Unsupported(kSource, 0); }

 private:
  static constexpr char kSource[] = "FlashAlg64.h";
};
