// What the single-customer layouts do about a device or an image that does not fit them.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"

// Raises ERR_CONFIG unless the pages that a scheme composes fit the device's.
inline void RequireLayoutFits(bool fits, Where where = Where::current()) {
  if (!fits) Raise(ERR_CONFIG, "The device's page layout does not suit this bad block scheme", where);
}

// Asks `check(dut)` for each socket that is still in the job. True: the host said stop.
template <class Check>
bool CheckActiveDuts(Check check) {
  bool stop = false;
  for (const Dut dut : kAllDuts) stop |= IsActive(dut) && check(dut);
  return stop;
}

// Fails a socket whose bad blocks outgrow the table that lists them. True: the host said stop.
inline bool FailForFullTable(Dut dut) {
  return BadBlockMgr::FailDut(dut, 1, "Too many bad blocks for the table on Skt%d", SocketOf(dut));
}
