#pragma once

#include <cstdint>

#include "bbm/xsr/XsrScheme.h"

namespace xsr {

// GBBM2: one reservoir at the device's end, placed by the settings. The logical blocks are the user blocks,
// which lie one to one from the UBA start, followed by the special blocks.
class ReservoirScheme : public XsrScheme {
 public:
  void Initialize() override;
  bool BadBlocksReadNotify() override { return XsrScheme::BadBlocksReadNotify() || PCBBufferGenerate(); }

  uint32_t NumBlocksProgGet() override { return m_UserBlkNum + m_design.special.Count(); }
  uint32_t NumBlocksReadGet() override { return m_UserBlkNum; }
  PerDut<uint32_t> BlockNumTranslate(uint32_t logical) override;
  PageData PageDataGet(uint32_t blk, uint32_t page, ImagePageInfo& info) override;

 protected:
  using XsrScheme::XsrScheme;

  static constexpr char m_OS_startblk_str[] = "OS: Start block";
  static constexpr char m_OS_numblks_str[] = "OS: Number of blocks";

  // ---- Initialize asks these, in this order ----

  // By default those two settings must exist, though nothing depends on them.
  virtual void RequireOsArea();
  virtual void ReadOwnSettings() {}
  // By default for program and erase. Need not commit.
  virtual void SelectSpecialBlocks();

  // ---- Power-up ----

  // Chooses the replacements and composes the sectors of all DUTs. True: the host said stop.
  virtual bool PCBBufferGenerate();
  virtual void CalculateReplacementBlks(Dut dut);
  // Whether the maps can list all of a DUT's bad blocks. If not, the DUT is failed.
  virtual bool FitsMaps(BadBlockList bad) const { return bad.Count() <= kMapEntriesPerSector; }
  // The main bytes; by default the PCB sectors and the maps.
  virtual void ComposeSectors(const SectorSet& sectors, BadBlockList bad) const;
  // The block that "LOCKPCHD" names; by default the highest good one.
  virtual uint32_t LockedAltPcb(BadBlockList bad) const { return m_reservoir.LockedPcbBlock(bad, 0); }
  // Everything after the main bytes; by default PutSpares and ExchangeForBus.
  virtual void FinishSectors(const SectorSet& sectors, PageForm form) const;
  // By default the addressed spares on small pages of an 8-bit bus, and elsewhere only the flag.
  virtual void PutSpares(const SectorSet& sectors, PageForm form) const;

  // The large forms also want their spares right after four sectors: where a main area of 2048 bytes ends.
  bool HasRoomFor(PageForm form) const override;

  virtual uint32_t SpecialBlock(BadBlockList bad, uint32_t k) const {
    return m_reservoir.SpecialBlock(bad, k);
  }

  Reservoir m_reservoir;
  uint32_t m_UserBlkNum = 0;
};

}  // namespace xsr
