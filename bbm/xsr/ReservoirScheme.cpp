#include "bbm/xsr/ReservoirScheme.h"

namespace xsr {

void ReservoirScheme::Initialize() {
  m_reservoir.m_special = m_design.special;
  m_reservoir.m_UnlockedAreaStartBlk = SFValueGetPrivate("Unlocked area: Start block");
  m_reservoir.m_usRBABlkAmount = SFValueGetPrivate(m_spec_func_RBA_size);
  // A reservoir that is larger than the device is refused below, and needs no lists until then.
  m_max_bad_blocks = m_reservoir.m_usRBABlkAmount <= m_dev_blocks ? m_reservoir.Capacity() : 0;
  XsrScheme::Initialize();
  TakeBuffers();

  m_reservoir.ReadRba(Reservoir::Missing::kRaises);
  m_reservoir.ReadUba(Reservoir::Missing::kRaises);
  RequireOsArea();
  Log("m_UnlockedAreaStartBlk=%d", m_reservoir.m_UnlockedAreaStartBlk);
  ReadOwnSettings();

  m_reservoir.CheckAreas(m_image_blocks, m_dev_blocks);
  m_UserBlkNum = m_reservoir.UserBlockCount(m_image_blocks, /*least=*/0);
  SelectSpecialBlocks();
  Host().BlockSelCommit();
}

void ReservoirScheme::RequireOsArea() {
  SFValueGetPrivate(m_OS_startblk_str);
  SFValueGetPrivate(m_OS_numblks_str);
}

void ReservoirScheme::SelectSpecialBlocks() {
  for (uint32_t blk = m_UserBlkNum; blk < NumBlocksProgGet(); ++blk) {
    SelectBlock(blk, true, BLOCK_LIST_PROGRAM);
    SelectBlock(blk, true, BLOCK_LIST_ERASE);
  }
}

bool ReservoirScheme::PCBBufferGenerate() {
  for (const Dut dut : kAllDuts) CalculateReplacementBlks(dut);

  bool stop = false;
  for (const Dut dut : kAllDuts) {
    const BadBlockList bad = BadBlocks(dut);
    const SectorSet sectors = BlankSectors(dut);
    if (FitsMaps(bad)) {
      ComposeSectors(sectors, bad);
      FinishSectors(sectors, RequirePageForm());
    } else {
      stop |= FailMapTableTooSmall(dut, bad.Count());
    }
  }
  return stop;
}

// The reservoir cannot overflow, since the base has cut the list to its capacity.
void ReservoirScheme::CalculateReplacementBlks(Dut dut) {
  m_reservoir.CalculateReplacementBlks(BadBlocks(dut));
}

void ReservoirScheme::ComposeSectors(const SectorSet& sectors, BadBlockList bad) const {
  sectors.PutPcb(kULockPCH, m_reservoir.UnlockedPcbBlock(bad, 1));
  sectors.PutPcb(kULockPCHAlt, m_reservoir.UnlockedPcbBlock(bad, 0));
  sectors.PutPcb(kLockPCHD, LockedAltPcb(bad));
  sectors.PutMaps(m_reservoir, bad);
}

void ReservoirScheme::FinishSectors(const SectorSet& sectors, PageForm form) const {
  PutSpares(sectors, form);
  ExchangeForBus(sectors);
}

void ReservoirScheme::PutSpares(const SectorSet& sectors, PageForm form) const {
  if (form == PageForm::k512x8) {
    sectors.PutAddressedSpares(AddressesOf(m_reservoir));
  } else {
    sectors.PutFlags();
  }
}

bool ReservoirScheme::HasRoomFor(PageForm form) const {
  const bool spares_fit = IsSmall(form) || m_mainarea_sz_bytes == kSectorsPerLargePage * kSectorMainBytes;
  return spares_fit && XsrScheme::HasRoomFor(form);
}

PerDut<uint32_t> ReservoirScheme::BlockNumTranslate(uint32_t logical) {
  RequirePage(logical);
  return ForEachDut([&](Dut dut) {
    return logical < m_UserBlkNum ? BadBlocks(dut).Replacement(m_reservoir.UserBlockPlace(logical))
                                  : SpecialBlock(BadBlocks(dut), logical - m_UserBlkNum);
  });
}

BadBlockMgr::PageData ReservoirScheme::PageDataGet(uint32_t blk, uint32_t page, ImagePageInfo& info) {
  RequirePage(blk, page);
  if (blk < m_UserBlkNum) return XsrScheme::PageDataGet(blk, page, info);
  return SpecialPage(blk - m_UserBlkNum, blk, page, info);
}

}  // namespace xsr
