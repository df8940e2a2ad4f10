// The spare area of a small page as the Linux software ECC lays it out.
#pragma once

#include "bbm/Bytes.h"
#include "bbm/ecc/Hamming.h"

inline constexpr uint32_t kLinuxSpareEccBytes = 8;

// Leaves bytes 4 and 5, the status and the bad-block mark, as they are:
//
//   0, 1, 2  code of main bytes 0-255
//   3, 6, 7  code of main bytes 256-511
inline void PutLinuxSpareEcc(ConstBytes main, Bytes spare) {
  PutBytes(spare, 0, Ecc256(main, Ecc256Order::kLinux));
  const Ecc3 second = Ecc256(ConstSlice(main, kEccHalfSectorBytes, kEccHalfSectorBytes), Ecc256Order::kLinux);
  Put8(spare, 3, second[0]);
  Put8(spare, 6, second[1]);
  Put8(spare, 7, second[2]);
}
