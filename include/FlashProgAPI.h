// The host firmware's operation table, which the handshake delivers. Every call is synchronous, and the
// host copies what it wants to keep of a text before the call ends.
#pragma once

#include <cstdint>

#include "include/AlgorithmTypes.h"
#include "include/Dut.h"
#include "include/ImagePageInfo.h"
#include "include/Pins.h"
#include "platform/Bus.h"

enum HOST_ERROR_E : uint32_t {
  ERR_POOL_FULL = 31,
  ERR_CHECK_FAILED = 32,
  ERR_NOT_SUPPORTED = 33,
  ERR_BOARD_UNKNOWN = 37,
  ERR_PARAM_RANGE = 39,
  ERR_BLOCK_MAP = 40,
  ERR_IMAGE_TOO_LARGE = 41,
  ERR_CONFIG = 552,
  ERR_GENERAL = 553,
};

enum HOST_OP_E : uint32_t {
  HOST_OP_PROGRAM = 3,
  HOST_OP_VERIFY = 6,
  HOST_OP_PROGRAM_VERIFY = 10,
  HOST_OP_READ = 13,
};

enum BLOCK_LIST_E : uint32_t {
  BLOCK_LIST_ERASE = 0,
  BLOCK_LIST_PROGRAM = 1,  // also serves verify, blank check and the OTP area
};

enum SKT_STATE_E : uint32_t { SKT_STATE_ACTIVE = 1, SKT_STATE_OFF = 4 };

// The ParamStrGet index of the image's size in bytes, as decimal text.
inline constexpr uint32_t PARAM_STR_IMAGE_SIZE = 18;

// What any algorithm needs: supplies, pins, time, and where the FPGA is.
class ProgAPI {
 public:
  // Notes a supply level; the call with `apply` switches all three.
  virtual int Supply1Set(uint16_t level, bool apply) = 0;
  virtual int Supply2Set(uint16_t level, bool apply) = 0;
  virtual int Supply3Set(uint16_t level, bool apply) = 0;

  virtual void PinLevelSet(PIN_NAME_E pin, PIN_LEVEL_E level, uint32_t reserved1, uint32_t reserved2) = 0;
  virtual void PinModeSet(PIN_NAME_E pin, PIN_MODE_E mode, PIN_LEVEL_E idle) = 0;
  virtual void PinGroupSet(uint32_t group) = 0;
  // Whether the socket has this pin.
  virtual bool PinAvailChk(PIN_NAME_E pin) = 0;
  virtual void AccessTimingSet(uint32_t timing) = 0;

  virtual void WaitUS(uint32_t microseconds) = 0;
  virtual void WaitMS(uint32_t milliseconds) = 0;

  // The address of the FPGA register with this index (include/FpgaRegisters.h).
  virtual platform::Address RegAddrGet(uint32_t index) = 0;
  virtual platform::Address DevBaseAddrGet() = 0;
  // The port whose cycles reach all active sockets, and the one that reads the selected socket.
  virtual platform::Address GangSktBaseAddrGet() = 0;
  virtual platform::Address SingleSktBaseAddrGet() = 0;
  // The compare's expected value, and its mask, whose set bits are ignored.
  virtual platform::Address CmpDataAddrGet() = 0;
  virtual platform::Address CmpMaskAddrGet() = 0;

 protected:
  ~ProgAPI() = default;
};

// What a flash algorithm needs besides: the job's settings, image, selections, sockets and reports.
class FlashProgAPI : public ProgAPI {
 public:
  // Looks a setting up by its exact display name. A missing one leaves *value untouched.
  virtual bool SFValueGet(const char* name, uint32_t* value) = 0;
  // The same for a text, which goes into the caller's buffer of 257 bytes at *text.
  virtual bool SFStringGet(const char* name, char** text) = 0;
  virtual const char* ParamStrGet(uint32_t index) = 0;
  // Asked with 8: non-zero when 16-bit words pass between buffer and device with their bytes exchanged.
  virtual uint32_t ByteSwapGet(uint32_t bits) = 0;
  // A record whose first word is a HOST_OP_E.
  virtual const uint32_t* CurOpGet() = 0;
  // Non-zero when the running operation is to stop now.
  virtual uint32_t SysEvtChk() = 0;

  // Host memory; null when none is left.
  virtual void* HostBufGet(uint32_t bytes) = 0;
  virtual void HostBufFree(void* buffer) = 0;

  // Copies `length` bytes of the image to where *buffer points, and returns how many it delivered.
  virtual uint32_t ImageBufGet(uint32_t offset, void** buffer, uint32_t length) = 0;
  // Stores the address of the host's work buffer for image blocks.
  virtual void ImageBufBaseGet(void** base) = 0;
  // Positions the chunk sequence at an image offset; each ImageChunkGet then describes the next chunk.
  virtual void ImageChunkSelect(uint32_t offset) = 0;
  virtual void ImageChunkGet(ImagePageInfo* info) = 0;

  // A change of the selection counts at once; BlockSelCommit closes a run of changes.
  virtual bool BlockSelGet(BLOCK_LIST_E list, uint32_t block) = 0;
  virtual void BlockSelSet(BLOCK_LIST_E list, uint32_t block, bool selected) = 0;
  virtual void BlockSelCommit() = 0;

  // Sockets are numbered 1 to 4. A failed or empty socket is never switched on.
  virtual void SocketStateSet(SKT_STATE_E state, uint32_t socket) = 0;
  virtual SKT_STATE_E SocketStateGet(uint32_t socket) = 0;
  // 0 when a bad-block scan starts, 1 when it ends.
  virtual void BBScanModeSet(uint32_t mode) = 0;
  // 1 before the first device command after power-up, 0 before the supplies go off.
  virtual void DevPowerStateSet(uint32_t state) = 0;

  // Fails the DUTs in the low four bits of `duts` at block x 4096 + page. False: stop the operation.
  virtual bool DUTFailReport(AlgorithmTypes::DEV_OP_E op, DutMask duts, uint32_t address,
                             uint16_t expected) = 0;
  virtual void EvtLogPost(const char* line) = 0;
  // Does not return: the error unwinds the caller as an exception. `message` may be null.
  virtual void ExceptionThrow(HOST_ERROR_E code, uint16_t line, const char* file, const char* message) = 0;

 protected:
  ~FlashProgAPI() = default;
};
