#pragma once

#include <cstdint>

#include "bbm/DutPages.h"
#include "bbm/partition/AreaSkip.h"

// Four partitions, and behind them a block whose page 0 lists the socket's bad blocks. A padding block stays
// where it is; the others skip inside their partition, and the table and what follows it up to the device's
// end.
class AreaSkipWithTable : public AreaSkip {
 public:
  // Raises ERR_GENERAL when the image exceeds the device, or the logical blocks end before the table's.
  void Initialize() override;
  PerDut<uint32_t> BlockNumTranslate(uint32_t logical) override;
  PageData PageDataGet(uint32_t blk, uint32_t page, ImagePageInfo& info) override;

 protected:
  struct TableFormat {
    uint32_t block;  // logical
    uint32_t slots;  // the entries for which there is room in front of the trailer's usual place
  };

  // The last partition starts at the table's block and ends with the device.
  AreaSkipWithTable(const BB_SCHEME_PARAMS& params, uint32_t mark_offset, TableFormat format,
                    AreaTable partitions)
      : AreaSkip(params, mark_offset), m_partitions(partitions), m_format(format) {}

  // Composes and returns the socket's table page. When its list does not fit the page, the page stays erased
  // and the answer is empty. Raises ERR_GENERAL when not even an empty table fits.
  Bytes BadBlkTableGen(Dut dut);

  const AreaTable m_partitions;

 private:
  static constexpr uint32_t kEntriesAt = 4;

  // Where the trailer of a table with this many entries lies.
  uint32_t TrailerAt(uint32_t entries) const;

  const TableFormat m_format;
  DutPages m_pBBTable;
};
