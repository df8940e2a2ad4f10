#include "bbm/partition/AreaSkip.h"

bool AreaSkip::CheckBlock0(Dut dut) {
  return BadBlocks(dut).Contains(0) && FailDut(dut, 0, "Both blocks for map table are bad on DUT%d", dut + 1);
}
