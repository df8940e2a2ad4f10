#pragma once

#include "bbm/BadBlockMgr.h"

// For targets that keep their first two boot stages in blocks 0 (MBBS) and 1 (IFBS): fails the socket for
// each of the two that is bad. True: the host said stop.
inline bool FailForBadBootBlocks(Dut dut, BadBlockList bad) {
  bool stop = false;
  if (bad.Contains(0)) stop |= BadBlockMgr::FailDut(dut, 0, "\tMBBS block of DUT%d\tis bad\n", dut + 1);
  if (bad.Contains(1)) stop |= BadBlockMgr::FailDut(dut, 0, "\tIFBS block of DUT%d\tis bad\n", dut + 1);
  return stop;
}
