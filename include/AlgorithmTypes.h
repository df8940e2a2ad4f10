// The enumerations that the host and every algorithm share.
#pragma once

#include <cstdint>

class AlgorithmTypes {
 public:
  enum ALGO_TYPE_E : uint32_t {
    ALGO_TYPE_PLAIN = 1,
    ALGO_TYPE_FLASH = 2,
    ALGO_TYPE_FLASH64 = 5,
  };

  // The operation that a failure report names.
  enum DEV_OP_E : uint32_t {
    ID_CHECK = 0,
    BLANK_CHECK = 1,
    ERASE = 2,
    PROGRAM = 3,
    VERIFY = 5,
    READ = 6,
    BB_CHECK = 7,
  };

  // The oscillator's frequency code, passed to the FPGA as it stands.
  enum OSC_FREQ_E : uint8_t {};

  enum ALG_SUPPORT_QUERY_E : uint32_t { ALG_SUPPORT_IMAGE_PAGING = 0 };
};

enum PROG_API_TYPE_E : uint32_t {
  PROG_API_TYPE_PROGAPI = 1,
  PROG_API_TYPE_FLASHPROGAPI = 2,
};

// What a device operation answers. A socket failure that the host chose to go on from is no failure of
// the operation: the host already knows of it.
enum OP_RESULT_E : int {
  RESULT_PASS = 0,
  RESULT_STOPPED = 1,  // the host asked to stop
  RESULT_SETUP_FAILED = 2,
  RESULT_NOT_BLANK = 3,
  RESULT_PROGRAM_FAILED = 6,
  RESULT_ERASE_FAILED = 10,
  RESULT_VERIFY_FAILED = 11,
  RESULT_READ_FAILED = 12,
};
