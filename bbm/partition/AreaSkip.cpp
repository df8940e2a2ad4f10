#include "bbm/partition/AreaSkip.h"

bool AreaSkip::CheckBlock0(Dut dut) {
  return BadBlocks(dut).Contains(0) && FailDut(dut, 0, "Both blocks for map table are bad on DUT%d", dut + 1);
}

uint32_t AreaSkip::PlaceOrFailDut(const Area& area, uint32_t logical, Dut dut, Where where) {
  const uint32_t phys = area.Place(logical, BadBlocks(dut));
  if (phys >= area.end && FailDut(dut, 0, "translated error blk = %d, skt = %d \n", logical, dut)) {
    Raise(ERR_BLOCK_MAP, kAreaOverflow, where);
  }
  return phys;
}
