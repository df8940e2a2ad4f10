#pragma once

#include <cstdint>

#include "bbm/DutPages.h"
#include "bbm/replacement/RbaScheme.h"

// An RBA whose first three blocks are set aside, and whose others are the replacements. The map blocks are
// the first one or two of the three, and follow the user blocks as logical blocks. They are erased pages, but
// for page 0, which holds the socket's map.
class RbaWithMap : public RbaScheme {
 public:
  using RbaScheme::RbaScheme;

  void Initialize() override;
  PerDut<uint32_t> BlockNumTranslate(uint32_t logical) override { return Replaced(PlaceIfGood(logical)); }
  uint32_t NumBlocksProgGet() override { return m_usUserBlkAmount + MapBlocks(); }
  PageData PageDataGet(uint32_t blk, uint32_t page, ImagePageInfo& info) override;

 protected:
  static constexpr uint32_t kSetAside = 3;

  virtual uint32_t MapBlocks() const { return 1; }
  // How many of the map blocks hold the map.
  virtual uint32_t MapCopies() const { return MapBlocks(); }

  // Refuses pages under 512 + 16 bytes.
  void TakePages();
  uint32_t PlaceIfGood(uint32_t logical) const;
  // Fails a DUT with more bad blocks than a map table has entries. True: the host said stop.
  bool CheckMapTableSize(Dut dut);

  DutPages m_MapPageBuf;

 private:
  HostArray<uint8_t> m_BlankPageBuf;
};
