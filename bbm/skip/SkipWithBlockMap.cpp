#include "bbm/skip/SkipWithBlockMap.h"

#include "bbm/DeviceChecks.h"

void SkipWithBlockMap::Initialize() {
  SkipWithOwnPages::Initialize();
  m_pMapTable.Take(m_dev_blocks);
  m_needed_good_blk_start = 0;
  m_needed_good_blk_size = 1;
  RequireImageFitsDevice(m_image_blocks, m_dev_blocks);
}

uint32_t SkipWithBlockMap::MapTableGenerate(Dut dut, uint32_t count, uint32_t end, uint32_t tolerated) {
  uint32_t dropped = 0;
  for (uint32_t logical = 0, phys = 0; logical < count; ++logical, ++phys) {
    phys = BadBlocks(dut).GoodUp(phys);
    m_pMapTable[dut][logical] = phys < end ? phys : kNoBlock;
    if (phys < end || ++dropped <= tolerated) continue;
    if (FailDut(dut, 0, "translated error blk = %d, skt = %d \n", logical, dut)) {
      Raise(ERR_BLOCK_MAP, "too many bad block");
    }
  }
  return dropped;
}

bool SkipWithBlockMap::FailMapBlocks(Dut dut) {
  return FailDut(dut, 0, "Blocks for map table are bad on DUT%d", dut + 1);
}
