// The layout of the Voicemate2 players. The device is cut into fixed areas:
//
//   0            the management page, which says where everything really lies
//   1 to 64      skipping
//   65 on        groups of blocks, each on consecutive good ones, with the management page again in the
//                first; the rest of the area is padding, and all of it goes to the area's last block
//   three areas  skipping
//   languages    398 blocks each: two pairs, skipping up to block 67, and skipping from block 68 on
//   the tail     skipping
//
// A block that does not fit its area goes to the area's last block, where it has no place of its own.
// Tables of byte addresses in the image are corrected for each socket.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "bbm/DutPages.h"
#include "bbm/images/PatchedImageBlocks.h"
#include "bbm/skip/BBMgr_Skip.h"

struct VoicemateLayout {
  std::span<const uint32_t> group_sizes;  // at most ten
  std::array<uint32_t, 3> area_starts;    // of the three areas behind the groups
  uint32_t tail_blocks;
  // At most two. The next block holds a table's code words, and its addresses point into the one after.
  std::span<const uint32_t> address_tables;
};

class VoicemateScheme : public BBMgr_Skip {
 public:
  static constexpr uint32_t kMaxLanguages = 5;

  using BBMgr_Skip::BBMgr_Skip;
  using BBMgr_Skip::BlockNumTranslate;

  PerDut<uint32_t> BlockNumTranslate(uint32_t logical) override;
  // The DUTs on which the block does not fit its area.
  DutMask DutsWithoutPlace(uint32_t logical) override;
  uint32_t NumBlocksProgGet() override { return m_dev_blocks; }
  PageData PageDataGet(uint32_t blk, uint32_t page, ImagePageInfo& info) override;
  bool BadBlocksReadNotify() override;

 protected:
  // All of Initialize. Raises ERR_GENERAL for a device with too few blocks, ERR_CONFIG for too small pages.
  void InitializeLayout(const VoicemateLayout& layout, uint32_t languages);

 private:
  static constexpr uint32_t kMaxGroups = 10;
  static constexpr uint32_t kMaxTables = 2 + 3 * kMaxLanguages;

  // Where a block's rule puts it, and the last block of its area.
  struct Place {
    uint32_t block;
    uint32_t area_last;
  };
  // A block of addresses and the block of their code words. Table i is patched blocks 2i and 2i + 1.
  struct AddressTable {
    uint32_t addresses = 0;
    uint32_t codes = 0;
    uint32_t target = kNoBlock;  // the block that all addresses mean; kNoBlock: each means what it says
  };

  uint32_t RegionStart(uint32_t language) const;
  uint32_t MainBlockBytes() const { return m_mainarea_sz_bytes * m_pages_per_block; }
  void AddTable(const AddressTable& table);

  uint32_t Assign_Dynamic_Region(Dut dut, uint32_t block, uint32_t count);
  void PlaceGroups(Dut dut);
  uint32_t GroupsEnd(Dut dut) const;
  Place PlaceOf(Dut dut, uint32_t logical);
  Place PlaceInGroupArea(Dut dut, uint32_t logical);
  Place PlaceInRegion(Dut dut, uint32_t logical);

  uint32_t ListedBadBlocksMax() const;
  bool CheckRoom(Dut dut);
  void ComposeManagementPage(Dut dut);
  void PatchTable(uint32_t index);

  VoicemateLayout m_Layout = {};
  uint32_t m_LangCnt = 0;
  uint32_t m_LastPadding = 0;  // the one padding block that may hold data
  DutPages m_pMgmtPage;
  PerDut<std::array<uint32_t, kMaxGroups>> m_DynBlk = {};
  PerDut<std::array<std::array<uint32_t, 2>, kMaxLanguages>> m_LangBlk = {};
  std::array<AddressTable, kMaxTables> m_Tables = {};
  uint32_t m_TableCount = 0;
  PatchedImageBlocks m_Patched;
};
