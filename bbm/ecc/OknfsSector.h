// The Reed-Solomon protected sector of the OKNFS file system:
//
//     0  512 bytes  data
//   512    8 bytes  spare
//   520    8 bytes  check bytes
#pragma once

#include <cstddef>

#include "bbm/Bytes.h"

inline constexpr size_t kOknfsPayloadBytes = 520;
inline constexpr size_t kOknfsSectorBytes = 528;

// Turns the first 528 bytes of `sector` into what is programmed: reverses every group of four bytes of data
// and spare, then stores the check bytes of the result. A shorter buffer raises ERR_CHECK_FAILED.
void EncodeOknfsSector(Bytes sector);
