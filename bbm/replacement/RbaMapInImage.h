#pragma once

#include <cstdint>

#include "bbm/DutPages.h"
#include "bbm/replacement/RbaScheme.h"

// The base of the replacement schemes that have no block for their map: it goes into the image's first block.
class RbaMapInImage : public RbaScheme {
 public:
  using RbaScheme::RbaScheme;

  // The base's, under the algorithm's limit of bad blocks.
  void Initialize() override { BadBlockMgr::Initialize(); }
  // The base's checks, a failure for each DUT with more bad blocks than the RBA has blocks, AdjustSelection
  // (even after a stop), and BMPBufferGenerate for every DUT.
  bool BadBlocksReadNotify() override;

 protected:
  static constexpr char kNoMapMemory[] = "Allocation of FS map Failed.";

  virtual void AdjustSelection() {}

  // Makes the first `blocks` blocks the required good area, whatever the settings say.
  void RequireGoodMapBlocks(uint32_t blocks);
  // Takes each DUT's map, erased, and the page in which it is merged.
  void TakeMap(uint32_t bytes, const char* no_page_memory = kNoMapMemory, Where where = Where::current());
  // Posts where the areas lie, and checks them.
  void PostAndCheckLayout(RbaEnd end, Where where = Where::current()) const;
  // The size of `blocks` blocks, or the most that 32 bits hold.
  uint32_t SaturatedBytes(uint32_t blocks) const;

  // Whether BadBlocksReadNotify has failed the DUT for the number of its bad blocks.
  bool OutnumbersRba(Dut dut) { return BadBlocks(dut).Count() > m_usRBABlkAmount; }
  // Gives every bad block a replacement, upwards from the RBA's start. False: the RBA ran out.
  bool ReplaceAll(Dut dut);
  // Fails a DUT for which ReplaceAll was false, or whose map is too long, unless it has failed already. True:
  // the host said stop.
  bool FailForLackOfRoom(Dut dut);

  // Puts `image_page` into each DUT's m_FSMapPage, with as much of its map as lies before `end` from `offset`
  // on.
  PageData MergeMap(ConstBytes image_page, uint32_t offset, uint32_t end);

  DutPages m_FSMap;
  DutPages m_FSMapPage;
};
