// What the schemes for the FlashFX flash manager share. The image lies at its own block numbers, and the
// top of the device is a reserve:
//
//   | image blocks ... | ... free | <- replacements | map copy 0 | map copy 1 |
//   0                  m_usRBAStartNo                                m_TopBlock
//
// The two map blocks are the logical blocks after the image's.
#pragma once

#include "bbm/BadBlockMgr.h"
#include "bbm/DutPages.h"
#include "bbm/ReservedArea.h"
#include "bbm/images/FlashFxMap.h"

class FlashFxScheme : public BadBlockMgr, protected ReservedArea {
 public:
  using BadBlockMgr::BadBlockMgr;

  // Sizes the reserve, selects the map blocks and logs the capacity.
  void Initialize() override;
  bool BadBlocksReadNotify() override { return BadBlockMgr::BadBlocksReadNotify() || BMPBufferGenerate(); }
  PerDut<uint32_t> BlockNumTranslate(uint32_t logical) override;
  uint32_t NumBlocksProgGet() override { return m_usUserBlkAmount + FlashFxMap::kCopies; }
  uint32_t NumBlocksReadGet() override { return m_usUserBlkAmount; }
  PageData PageDataGet(uint32_t blk, uint32_t page, ImagePageInfo& info) override;

 protected:
  // FlashFX reserves 24 blocks in 1024, either for each full 1024 or in proportion.
  static constexpr uint32_t SteppedReserve(uint32_t blocks) { return blocks / 1024 * 24; }
  static constexpr uint32_t ProportionalReserve(uint32_t blocks) { return blocks * 24 / 1024; }

  // ---- What sets a scheme apart ----

  virtual uint32_t ReserveBlocks() const { return SteppedReserve(m_dev_blocks); }
  virtual FlashFxFormat MapFormat() const = 0;
  // Where an image block lies on one DUT.
  virtual uint32_t PlaceOf(Dut dut, uint32_t logical) { return BadBlocks(dut).Replacement(logical); }
  // Bad blocks below this one get no replacement.
  virtual uint32_t FirstReplaced() const { return 0; }
  // The first block that the image cannot reach.
  virtual uint32_t FirstFree() const { return m_usRBAStartNo; }
  virtual uint32_t ReplacementEntry(uint32_t bad_blk) const { return FlashFxMap::kReplaces + bad_blk; }
  // Places one DUT's map blocks and replacements, and fails the socket when they do not fit. True: the
  // host said stop.
  virtual bool BlockMapGenerate(Dut dut, FlashFxMap& map);
  // Adds to a composed map page.
  virtual void FinishMapPage(Bytes) const {}

  // The page of version 1.11: 512 bytes, with the block size as a code.
  FlashFxFormat Format1_11() const;
  // The same with the block size in words, and 512 as the page size on any device.
  FlashFxFormat Format1_11InWords() const;
  // The page of version 3.0, which fills the main area and names the size of the reserve.
  FlashFxFormat Format3_0() const;
  uint16_t BlockWords() const { return static_cast<uint16_t>(m_page_size * m_pages_per_block); }

  // ---- The steps of Initialize ----

  // Takes m_max_bad_blocks for the reserve, and `blocks` for the image's share and the reserve together.
  // Raises ERR_GENERAL when that leaves no room for the map, and ERR_CONFIG when a page cannot hold it.
  void LayOutReserve(uint32_t blocks);
  void SelectMapBlocks();
  void LogCapacity() const { PostMaxUserDataSize(ImageOffset(m_usUserBlkAmount)); }
  static void RequirePageToFit(bool fits, Where where = Where::current());

  // ---- The steps of a power-up; true: the host said stop ----

  // Builds the map pages of all DUTs.
  bool BMPBufferGenerate();
  // Whether the number of bad blocks alone is too much for the reserve, or for the page.
  bool ExceedsReserve(Dut dut) { return BadBlocks(dut).Count() > m_usRBABlkAmount - FlashFxMap::kCopies; }
  bool ExceedsMap(Dut dut) { return BadBlocks(dut).Count() > MapFormat().most_bad_blocks; }
  // Fails the socket once for each of the two that holds.
  bool ReportShortage(Dut dut, bool of_reserve, bool of_entries);

  uint32_t m_usUserBlkAmount = 0;  // the image's logical blocks
  uint32_t m_TopBlock = m_dev_blocks - 1;
  PerDut<uint32_t> m_BMPBlk = {};  // of map copy 0

 private:
  bool PlaceMapBlocks(Dut dut, FlashFxMap& map);
  bool PlaceReplacements(Dut dut, FlashFxMap& map);

  DutPages m_BMPPageBuf;
  HostArray<uint8_t> m_BlankPageBuf;
};

// Version 3.0 on the whole device.
class FlashFx3Scheme : public FlashFxScheme {
 public:
  using FlashFxScheme::FlashFxScheme;

  // On a 16-bit device the low bytes of spare words 0 and 2 carry the mark.
  MarkCodes GetSpecialBBmark() override;

 protected:
  uint32_t ReserveBlocks() const override { return ProportionalReserve(m_dev_blocks); }
  FlashFxFormat MapFormat() const override { return Format3_0(); }
};
