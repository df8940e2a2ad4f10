// The flash operations. Each one that an algorithm does not implement raises ERR_NOT_SUPPORTED.
#pragma once

#include <source_location>

#include "include/KSAlgorithm.h"

// Gives the host one slot per flash operation, and lets the ones that a derived algorithm leaves
// alone raise an error through the host. ProgApiPtrSet has to run first, because it stores the
// typed host pointer that Unsupported calls without a null check. The two sector queries raise
// nothing and answer from the records given to the constructor.
class FlashAlg : public KSAlgorithm {
 public:
  FlashAlg(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, ALGO_TYPE_E type = ALGO_TYPE_FLASH)
      : KSAlgorithm(parms, pins, type, PROG_API_TYPE_FLASHPROGAPI), m_pDevSectors(sectors) {}

  void ProgApiPtrSet(ProgAPI* api) override {
    KSAlgorithm::ProgApiPtrSet(api);
    // The downcast is unchecked: `api` must really point to a FlashProgAPI, the type announced to
    // KSAlgorithm by PROG_API_TYPE_FLASHPROGAPI.
    m_pFlashProgAPI = static_cast<FlashProgAPI*>(api);
  }
  int PowerUp() override { return Unsupported(kSource, 0); }
  int PowerDown() override { return Unsupported(kSource, 0); }

  // Unlike the others, answers true for success.
  virtual bool IDCheck() { return Unsupported(kSource, false); }
  virtual OP_RESULT_E BlankCheck() { return Unsupported(kSource, RESULT_SETUP_FAILED); }
  virtual OP_RESULT_E Erase() { return Unsupported(kSource, RESULT_SETUP_FAILED); }
  virtual OP_RESULT_E Program() { return Unsupported(kSource, RESULT_SETUP_FAILED); }
  virtual OP_RESULT_E Protect() { return Unsupported(kSource, RESULT_SETUP_FAILED); }
  virtual OP_RESULT_E Verify() { return Unsupported(kSource, RESULT_SETUP_FAILED); }
  virtual DEVSECTORS* GetDevSectors() { return m_pDevSectors; }
  // Reads through m_DevParms, so `parms` must not have been null.
  virtual uint32_t GetNumSectors() { return m_DevParms->NumSectors; }
  virtual OP_RESULT_E Read() { return Unsupported(kSource, RESULT_SETUP_FAILED); }
  virtual int Function1(void*, int) { return Unsupported(kSource, 0); }
  virtual int Function2(void*, int) { return Unsupported(kSource, 0); }
  virtual int Function3(void*, int) { return Unsupported(kSource, 0); }
  virtual int Op1(void*, int) { return Unsupported(kSource, 0); }
  virtual int Op2(void*, int) { return Unsupported(kSource, 0); }
  virtual int Op3(void*, int) { return Unsupported(kSource, 0); }
  virtual int EraseBlock(int) { return Unsupported(kSource, 0); }
  virtual int ProgramBlock(int) { return Unsupported(kSource, 0); }
  virtual int ProtectBlock(int) { return Unsupported(kSource, 0); }

 protected:
  // Not virtual, so it takes no slot; protected, so outside code cannot delete through a FlashAlg
  // pointer.
  ~FlashAlg() = default;

  // `where` is evaluated at the call, so a raise from Erase carries Erase's line. `declared` sets
  // the return type; ExceptionThrow unwinds before it is returned.
  template <class Result>
  Result Unsupported(const char* source, Result declared,
                     std::source_location where = std::source_location::current()) {
    m_pFlashProgAPI->ExceptionThrow(ERR_NOT_SUPPORTED, static_cast<uint16_t>(where.line()), source, nullptr);
    return declared;
  }

  FlashProgAPI* m_pFlashProgAPI = nullptr;
  DEVSECTORS* m_pDevSectors;

 private:
  static constexpr char kSource[] = "FlashAlg.h";
};

// The shape of the algorithm families of kinds 3 and 4, whose table goes on with a destructor.
class DeletableFlashAlg : public FlashAlg {
 public:
  using FlashAlg::FlashAlg;
  virtual ~DeletableFlashAlg() = default;
};
