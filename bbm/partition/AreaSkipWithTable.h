#pragma once

#include <cstdint>

#include "bbm/DutPages.h"
#include "bbm/partition/AreaSkip.h"

// Four partitions, and behind them a block whose page 0 lists the socket's bad blocks.
class AreaSkipWithTable : public AreaSkip {
 public:
  // Raises ERR_GENERAL when the image exceeds the device, or the logical blocks end before the table's.
  void Initialize() override;
  PageData PageDataGet(uint32_t blk, uint32_t page, ImagePageInfo& info) override;

 protected:
  struct TableFormat {
    uint32_t block;  // logical
    uint32_t slots;  // the entries for which there is room in front of the trailer's usual place
  };

  AreaSkipWithTable(const BB_SCHEME_PARAMS& params, uint32_t mark_offset, TableFormat format)
      : AreaSkip(params, mark_offset), m_format(format) {}

  // Composes and returns the socket's table page. Raises ERR_GENERAL when the list does not fit the page.
  Bytes BadBlkTableGen(Dut dut);

 private:
  const TableFormat m_format;
  DutPages m_pBBTable;
};
