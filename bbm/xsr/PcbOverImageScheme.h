#pragma once

#include <cstdint>

#include "bbm/xsr/ReservoirScheme.h"

namespace xsr {

// Both unlocked PCB blocks are written, each naming the other.
inline constexpr PageRule kPcbOverImagePages[] = {
    {0, 0, OverImage(Pairs(kULockPCH))},     //
    {1, 0, OverImage(Pairs(kULockPCHAlt))},  //
    {{0, 1}, 1, Pairs(kUBMP, kUBMPNext)},    //
    {2, 0, OverImage(Pairs(kLockPCHD))},     //
    {2, 1, Pairs(kLBMP, kLBMPNext)},         //
    {kAll, kAll, kSharedBlank},
};

// GBBM2 for an image that holds the three PCB blocks too. They are read back, the user's selection counts
// for them, and on large pages the PCB sectors are laid over their first page.
class PcbOverImageScheme : public ReservoirScheme {
 public:
  uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
  Bytes PageDataGetRead(uint32_t blk, uint32_t page, ImagePageInfo& info) override;

 protected:
  using ReservoirScheme::ReservoirScheme;

  void PutSpares(const SectorSet& sectors, PageForm form) const override;

 private:
  // Where the image has the locked area's PCB block.
  static constexpr char m_LPCB_location_str[] = "LPCB location in image file";
  enum LpcbLocation : uint32_t { kAfterUpcb = 0, kLastBlock = 1, kMovedByHost = 2 };

  void ReadOwnSettings() override;
  void SelectSpecialBlocks() override {}
  void ComposeSectors(const SectorSet& sectors, BadBlockList bad) const override;
  ConstBytes PageUnderSectors(uint32_t blk, uint32_t page, const ImagePageInfo& info) override;

  bool IsKeptInLastBlock(uint32_t blk) const;
  // The device's last block. Raises ERR_BLOCK_MAP when the image does not reach it.
  uint32_t LastImageBlock() const;
  // Any page of the image, fetched from the host if the chunk lacks it. Raises ERR_BLOCK_MAP if that fails.
  ConstBytes PageDataGetExtra(uint32_t blk, uint32_t page, const ImagePageInfo& info);

  LpcbLocation m_LPCB_Location = kAfterUpcb;
  HostArray<uint8_t> m_FetchedPage;
};

}  // namespace xsr
