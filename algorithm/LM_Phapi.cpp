/*
 * Sits between the algorithms and the controller board: it finds the board and its FPGA registers,
 * selects sockets, switches FPGA modes, hands out memory from a small pool, and passes errors and
 * debug text to the host. The plain functions reach the one shared object through Board(), which
 * initialises it on first use once a host is registered. StartUp puts everything back to the state
 * before that. Without a host, errors are only printed.
 */
#include "include/LM_Phapi.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "include/ControllerRegisters.h"
#include "include/FpgaRegisters.h"
#include "include/Host.h"
#include "platform/Processor.h"

using platform::Register16;
using platform::Register32;

constinit LM_Phapi theLM_Phapi;

namespace {

constexpr char SFDebugMsg[] = "Debug Messages in Eventlog";
constexpr int kMaxWaitStates = 15;

alignas(std::max_align_t) uint8_t PsHeapBuff[LM_Phapi::kPoolBytes];
// Entry k is the offset of the end of live block k; entry 0 stays 0.
std::array<uint32_t, LM_Phapi::kPoolBlocks + 1> pPsElements;
// The number of live blocks, and so the index in pPsElements of the newest block's end.
uint32_t pPSCurPtrNum = 0;

// The layer's own errors must not go through ExcErrorMsg, which would initialise the layer.
void Fail(HOST_ERROR_E code, const char* message = nullptr, Where where = Where::current()) {
  LM_Phapi::ExceptionThrow(code, static_cast<uint16_t>(where.line()), SourceName(where), message);
}

// Only the upper half of the IMMR is the base of the internal registers: an IMMR of 0xFF000900 and
// an offset of 0x100 give 0xFF000100.
Register32 InternalRegister(uint32_t offset) {
  return Register32((platform::ImmrGet() & 0xFFFF0000) + offset);
}

uint32_t ChipSelectOf(BOARD_TYPE_E board) { return board == BOARD_FPGA_CS3 ? 3 : 0; }

Register32 OptionRegisterOf(BOARD_TYPE_E board) {
  return InternalRegister(mpc8xx::OptionRegister(ChipSelectOf(board)));
}

}  // namespace

// Forgets all pool blocks without running destructors, and drops the host, so m_flashapi_p has to
// be set again before Board() can initialise the layer.
void LM_Phapi::StartUp() {
  theLM_Phapi = LM_Phapi();
  m_flashapi_p = nullptr;
  m_initialized = false;
  pPSCurPtrNum = 0;
  ClearMallocInfo();
}

void LM_Phapi::Initialize() {
  FlashProgAPI& host = *m_flashapi_p;
  const platform::Address dut_select = host.RegAddrGet(fpga::kDutSelect);
  m_pDutSelReg = Register16(dut_select);
  m_pModeReg = Register16(host.RegAddrGet(fpga::kMode));
  m_pLegacyReg = Register16(host.RegAddrGet(fpga::kLegacyControl));
  m_pFpgaVerReg = Register32(host.RegAddrGet(fpga::kVersion));
  m_pScopeReg = Register16(fpga::BaseOf(dut_select) + fpga::kScope);
  m_SingleSktBase = host.SingleSktBaseAddrGet();
  m_GangSktBase = host.GangSktBaseAddrGet();
  m_CmpDataAddr = host.CmpDataAddrGet();
  m_CmpMaskAddr = host.CmpMaskAddrGet();
  m_pOscCtrlReg = Register32(host.RegAddrGet(fpga::kPinSetup));
  m_pOscFreqReg = Register32(host.RegAddrGet(fpga::kStrobeRoute));

  DetectBoard();
  if (const auto debug = Setting(SFDebugMsg)) m_EvtLogDebug = *debug != 0;
  m_initialized = true;
}

// Takes the first chip select, 3 before 0, whose base register points into the FPGA window. The
// wait states found there are kept, so that SetFPGAAccessWS can restore them later.
void LM_Phapi::DetectBoard() {
  for (const BOARD_TYPE_E board : {BOARD_FPGA_CS3, BOARD_FPGA_CS0}) {
    const uint32_t base = InternalRegister(mpc8xx::BaseRegister(ChipSelectOf(board))).Read();
    if (base < mpc8xx::kFpgaWindowFirst || base > mpc8xx::kFpgaWindowLast) continue;
    m_BoardType = board;
    m_FpgaWS = (OptionRegisterOf(board).Read() & mpc8xx::kWaitStatesField) >> mpc8xx::kWaitStatesShift;
    return;
  }
  m_BoardType = BOARD_UNKNOWN;
  Fail(ERR_BOARD_UNKNOWN, "unable to determine Controller Board type");
}

void LM_Phapi::SetFPGAAccessWS(int wait_states) {
  if (m_BoardType == BOARD_UNKNOWN) return Fail(ERR_BOARD_UNKNOWN, "unknown Controller Board type");
  // The special value is resolved before the range check, which is meant for real counts from 0 to
  // 15.
  if (wait_states == kBoardWaitStates) wait_states = m_FpgaWS;
  if (wait_states < 0 || wait_states > kMaxWaitStates) return Fail(ERR_PARAM_RANGE);
  OptionRegisterOf(m_BoardType).Replace(mpc8xx::kWaitStatesField, wait_states << mpc8xx::kWaitStatesShift);
}

void LM_Phapi::ExceptionThrow(HOST_ERROR_E code, uint16_t line, const char* file, const char* msg) {
  if (m_flashapi_p != nullptr) {
    m_flashapi_p->ExceptionThrow(code, line, file, msg);
  } else if (msg != nullptr) {
    dbgprintf("Error at %s line %d: %s\n", file, line, msg);
  } else {
    dbgprintf("Error at %s line %d\n", file, line);
  }
}

// Extends the 32-bit microsecond clock. A reading below the last one counts as one wrap, so this
// must be called at least once per wrap, about every 71 minutes. After 4294967000, a reading of
// 5000 gives 5 + 4294967 = 4294972 ms.
uint32_t LM_Phapi::ClockMS() {
  constexpr uint32_t kWrapMS = UINT32_MAX / 1000;
  const uint32_t now = platform::ClockUS();
  if (now < m_LastClockUS) m_ClockWrapMS += kWrapMS;
  m_LastClockUS = now;
  return now / 1000 + m_ClockWrapMS;
}

// ---- The object pool ----

void* LM_Phapi::AlignedBufGet(uint32_t size) {
  if (pPSCurPtrNum == kPoolBlocks) {
    Fail(ERR_POOL_FULL, "too many elements allocated");
    return nullptr;
  }
  const uint32_t start = PoolBytesInUse();
  // Rounds the end up to a multiple of 4: with 8 bytes in use, a request for 5 ends at 16. An
  // empty request still takes 4 bytes, and the 64-bit sum keeps a huge size from wrapping past the
  // check.
  const uint64_t end = (uint64_t{start} + std::max(size, 1u) + 3) & ~uint64_t{3};
  if (end > kPoolBytes) {
    Fail(ERR_POOL_FULL, Format("unable to alloc %d bytes", size));
    return nullptr;
  }
  pPsElements[++pPSCurPtrNum] = static_cast<uint32_t>(end);
  return &PsHeapBuff[start];
}

// The pool is a stack: the newest block goes, whatever the pointer, so blocks must be freed in
// reverse order. On an empty pool nothing happens.
void LM_Phapi::AlignedBufFree(void*) {
  if (pPSCurPtrNum != 0) --pPSCurPtrNum;
}

uint32_t LM_Phapi::PoolBytesInUse() { return pPsElements[pPSCurPtrNum]; }

// ---- Sockets ----

DutMask LM_Phapi::ActiveDUTMaskGet() const { return m_pDutSelReg.Read() >> fpga::kActiveDutsShift; }

// Socket numbers start at 1 and mask bits at 0, so socket 3 becomes bit 2.
uint16_t LM_Phapi::ActiveSocketMaskGet() const {
  const DutMask duts = ActiveDUTMaskGet();
  uint16_t sockets = 0;
  for (const Dut dut : kAllDuts) {
    if (HasDut(duts, dut)) sockets |= 1 << (SocketOf(dut) - 1);
  }
  return sockets;
}

// The number starts at 1 and is stored in either mode; the result tells whether single-socket mode
// is on.
bool LM_Phapi::ActiveReadDUTGet(uint16_t* dut) const {
  *dut = ((m_pDutSelReg.Read() & fpga::kReadDutField) >> fpga::kReadDutShift) + 1;
  return (m_pModeReg.Read() & fpga::kSingleSocket) != 0;
}

bool LM_Phapi::ActiveReadSocketGet(uint16_t* socket) const {
  uint16_t dut_number = 0;
  const bool single_socket = ActiveReadDUTGet(&dut_number);
  *socket = SocketOf(dut_number - 1);
  return single_socket;
}

void LM_Phapi::SetGangSktMode(uint16_t mask) {
  if (mask > kAllDutsMask) return Fail(ERR_PARAM_RANGE);
  m_pModeReg.Clear(fpga::kSingleSocket);
  m_pDutSelReg.Replace(fpga::kActiveDutsField, mask << fpga::kActiveDutsShift);
}

// DUT numbers start at 1 here. 0 also enters single-socket mode, but with no DUT active; 3 puts 2
// into the read field and activates DutBit(2).
void LM_Phapi::SetSingleSktMode(uint16_t dut) {
  if (dut > kAllDuts.size()) return Fail(ERR_PARAM_RANGE);
  m_pModeReg.Set(fpga::kSingleSocket);
  const uint16_t selection =
      dut == 0 ? 0 : (dut - 1) << fpga::kReadDutShift | DutBit(dut - 1) << fpga::kActiveDutsShift;
  m_pDutSelReg.Replace(fpga::kActiveDutsField | fpga::kReadDutField, selection);
}

// ---- FPGA modes ----

void LM_Phapi::SetNandLegacyMode(bool on) { m_pLegacyReg.Assign(fpga::kNandLegacyMode, on); }

void LM_Phapi::EnableHWByteSwap(bool on) { m_pDutSelReg.Assign(fpga::kByteSwap, on); }

// The bit has the opposite sense while byte swap is off, so EnableHWByteSwap has to be called
// first; it does not adjust this bit afterwards.
void LM_Phapi::EnableAddressShift(bool on) {
  const bool byte_swap = (m_pDutSelReg.Read() & fpga::kByteSwap) != 0;
  m_pLegacyReg.Assign(fpga::kAddressShift, byte_swap ? on : !on);
}

// Mode 1 selects the 32-bit shift and mode 0 the ordinary one; any other value leaves both off.
void LM_Phapi::Set32BitAddressShift(int mode) {
  m_pLegacyReg.Clear(fpga::kAddressShift | fpga::kAddressShift32);
  if (mode == 1) m_pLegacyReg.Set(fpga::kAddressShift32);
  if (mode == 0) m_pLegacyReg.Set(fpga::kAddressShift);
}

void LM_Phapi::SetGNGWSBit(bool on) { m_pModeReg.Assign(fpga::kGngWaitState, on); }

void LM_Phapi::OSC_Control_A31(bool on, AlgorithmTypes::OSC_FREQ_E frequency) {
  if (on) {
    // The frequency is in place before the mode bit starts the oscillator; switching off undoes
    // the steps in reverse.
    m_pOscCtrlReg.Clear(fpga::kOscillatorOff);
    m_pOscFreqReg.Replace(fpga::kOscFrequencyField, uint32_t{frequency} << fpga::kOscFrequencyShift);
    m_pModeReg.Set(fpga::kOscillatorOn);
  } else {
    m_pModeReg.Clear(fpga::kOscillatorOn);
    m_pOscCtrlReg.Set(fpga::kOscillatorOff);
  }
}

void LM_Phapi::ScopePinSet(bool on) { m_pScopeReg.Assign(fpga::kScopePin, on); }

uint16_t LM_Phapi::FPGAVerGet() const { return static_cast<uint16_t>(m_pFpgaVerReg.Read()); }

// ---- The plain functions ----

LM_Phapi& Board() {
  // Without a host the object is returned uninitialised, which is enough for ExceptionThrow to
  // print an error.
  if (!LM_Phapi::m_initialized && LM_Phapi::m_flashapi_p != nullptr) theLM_Phapi.Initialize();
  return theLM_Phapi;
}

void ExcErrorMsg(HOST_ERROR_E code, uint16_t line, const char* file, const char* msg) {
  Board().ExceptionThrow(code, line, file, msg);
}

DutMask ActiveDUTMaskGet() { return Board().ActiveDUTMaskGet(); }
uint16_t ActiveSocketMaskGet() { return Board().ActiveSocketMaskGet(); }
void ScopePinSet(bool on) { Board().ScopePinSet(on); }
uint32_t SysEvtChk() { return Board().m_flashapi_p->SysEvtChk(); }
platform::Address SingleSktBaseAddrGet() { return Board().SingleSktBaseAddrGet(); }
platform::Address GangSktBaseAddrGet() { return Board().GangSktBaseAddrGet(); }

// Splits the text into lines, and long lines into pieces of kEvtLogLineLength. "ab\n\ncd" gives
// the two entries "ab" and "cd".
void Post2EvtLog(const char* text) {
  Board();
  std::string_view rest = text;
  while (!rest.empty()) {
    // A carriage return ends a line only where no line feed follows.
    size_t end = rest.find('\n');
    if (end == std::string_view::npos) end = std::min(rest.find('\r'), rest.size());
    for (size_t at = 0; at < end; at += kEvtLogLineLength) {
      Log("%.*s", static_cast<int>(std::min<size_t>(end - at, kEvtLogLineLength)), &rest[at]);
    }
    // Skips a whole run of line ends, so blank lines are not logged; after the last line the clamp
    // to the size empties the rest and ends the loop.
    rest.remove_prefix(std::min(rest.find_first_not_of("\n\r", end), rest.size()));
  }
}

// Text beyond 999 characters is cut, and the result is the cut length. The buffer is static, so
// each call overwrites the text of the one before.
int fc_printf(const char* format, ...) {
  static char text[1000];
  va_list arguments;
  va_start(arguments, format);
  const size_t length = FormatInto(text, format, arguments);
  va_end(arguments);
  // The state is tested directly, because Board() would start Initialize again for a message
  // printed while it is still running.
  if (LM_Phapi::m_initialized && theLM_Phapi.DebugGoesToEvtLog()) {
    Post2EvtLog(text);
  } else {
    dbgprintf("%s", text);
  }
  return static_cast<int>(length);
}

void _FLUSH_CACHE(platform::Address address, uint32_t length) {
  const uint32_t family = platform::PvrGet() >> 16;
  const platform::Address line = family == 0x50 || family == 0x20 ? 16 : 32;
  // Without this, the last address below would lie in front of the first one.
  if (length == 0) return;
  for (platform::Address at = address / line; at <= (address + length - 1) / line; ++at) {
    platform::DataCacheLineFlush(at * line);
  }
}
