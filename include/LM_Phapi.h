// The host and board layer: the host pointer, the object pool, the FPGA's socket and mode registers,
// and the controller board.
#pragma once

#include <cstdint>

#include "include/FlashProgAPI.h"
#include "platform/Bus.h"

enum BOARD_TYPE_E { BOARD_UNKNOWN = 0, BOARD_FPGA_CS3 = 1, BOARD_FPGA_CS0 = 2 };

// The longest line that the event log takes in one piece.
inline constexpr uint32_t kEvtLogLineLength = 85;

class LM_Phapi {
 public:
  static constexpr uint32_t kPoolBytes = 14336;
  static constexpr uint32_t kPoolBlocks = 13;
  static constexpr int kBoardWaitStates = -1;

  static inline FlashProgAPI* m_flashapi_p = nullptr;
  static inline bool m_initialized = false;

  // The module's first initialiser: a new theLM_Phapi with no host and an empty pool.
  static void StartUp();

  void LMRegisterAPI(FlashProgAPI* api) { m_flashapi_p = api; }
  // Finds the registers and the board through the registered host. Raises ERR_BOARD_UNKNOWN.
  void Initialize();

  // Raises through the host. With no host yet, prints the error on the debug console and returns.
  static void ExceptionThrow(HOST_ERROR_E code, uint16_t line, const char* file, const char* msg);

  // The last-in-first-out object pool, usable before the handshake. Blocks start on 4-byte boundaries.
  // A refusal raises ERR_POOL_FULL, or gives null while there is no host.
  static void* AlignedBufGet(uint32_t size);
  // Frees the most recent block, whichever pointer it is given.
  static void AlignedBufFree(void* block);
  static uint32_t PoolBytesInUse();

  // The rest needs Initialize.

  DutMask ActiveDUTMaskGet() const;
  // The same with bit s - 1 for socket s.
  uint16_t ActiveSocketMaskGet() const;
  // The DUT number (1 to 4) or socket that a read returns; true in single-socket mode.
  bool ActiveReadDUTGet(uint16_t* dut) const;
  bool ActiveReadSocketGet(uint16_t* socket) const;
  // Both raise ERR_PARAM_RANGE. DUT number 0 selects none.
  void SetGangSktMode(uint16_t mask);
  void SetSingleSktMode(uint16_t dut);

  void SetNandLegacyMode(bool on);
  void EnableHWByteSwap(bool on);
  void EnableAddressShift(bool on);
  void Set32BitAddressShift(int mode);
  void SetGNGWSBit(bool on);
  void OSC_Control_A31(bool on, AlgorithmTypes::OSC_FREQ_E frequency);
  void ScopePinSet(bool on);
  uint16_t FPGAVerGet() const;
  // Sets the FPGA's bus wait states: 0 to 15, or kBoardWaitStates for those that Initialize found.
  void SetFPGAAccessWS(int wait_states);

  platform::Address SingleSktBaseAddrGet() const { return m_SingleSktBase; }
  platform::Address GangSktBaseAddrGet() const { return m_GangSktBase; }
  bool DebugGoesToEvtLog() const { return m_EvtLogDebug; }
  // Milliseconds, counting on where the microsecond clock wraps.
  uint32_t ClockMS();

 private:
  void DetectBoard();

  int m_FpgaWS = 8;
  BOARD_TYPE_E m_BoardType = BOARD_UNKNOWN;
  platform::Register16 m_pDutSelReg;
  platform::Register16 m_pModeReg;
  platform::Register32 m_pOscCtrlReg;
  platform::Register32 m_pOscFreqReg;
  platform::Register16 m_pLegacyReg;
  platform::Register32 m_pFpgaVerReg;
  platform::Register16 m_pScopeReg;
  platform::Address m_SingleSktBase = 0;
  platform::Address m_GangSktBase = 0;
  platform::Address m_CmpDataAddr = 0;
  platform::Address m_CmpMaskAddr = 0;
  bool m_EvtLogDebug = false;
  uint32_t m_LastClockUS = 0;
  uint32_t m_ClockWrapMS = 0;
};

extern LM_Phapi theLM_Phapi;

// theLM_Phapi, initialised first if it is not yet. The plain functions below all go through it.
LM_Phapi& Board();

// The error entry of the whole module; see LM_Phapi::ExceptionThrow. Raise (include/Host.h) fills in
// the place.
void ExcErrorMsg(HOST_ERROR_E code, uint16_t line, const char* file, const char* msg);
DutMask ActiveDUTMaskGet();
uint16_t ActiveSocketMaskGet();
void ScopePinSet(bool on);
uint32_t SysEvtChk();
platform::Address SingleSktBaseAddrGet();
platform::Address GangSktBaseAddrGet();

// Posts each non-empty line of `text` to the event log, in pieces of at most kEvtLogLineLength.
void Post2EvtLog(const char* text);
// Debug text of up to 999 characters: to the event log with "Debug Messages in Eventlog", else to the
// console. Returns its length.
[[gnu::format(printf, 1, 2)]] int fc_printf(const char* format, ...);

// Flushes the data-cache lines that cover a range.
void _FLUSH_CACHE(platform::Address address, uint32_t length);

// A ledger of allocations, for hunting leaks by hand.
void AddMallocInfo(const void* pointer, int line, const char* file);
void RemoveMallocInfo(const void* pointer);
void DumpMallocInfo();
void ClearMallocInfo();
