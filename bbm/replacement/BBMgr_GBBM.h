#pragma once

#include <array>
#include <cstdint>

#include "bbm/DutPages.h"
#include "bbm/replacement/RbaScheme.h"

// The device is a locked area, an unlocked area and, at its end, the RBA. Each area has a map table of its
// own, and takes its replacements from its own end of the RBA. The RBA's good blocks are, from the bottom up:
//
//   unlocked map, blank, spare, unlocked replacements ... locked replacements, locked map, blank, partitions
//
// The two maps, the two blank blocks and the partition information follow the user blocks as logical blocks.
class BBMgr_GBBM : public RbaScheme {
 public:
  using RbaScheme::RbaScheme;
  ~BBMgr_GBBM() override { dbgprintf("BBMgr_GBBM: dtor\n"); }

  void Initialize() override;
  PerDut<uint32_t> BlockNumTranslate(uint32_t logical) override;
  uint32_t NumBlocksProgGet() override { return m_usUserBlkAmount + kSpecialBlocks; }
  PageData PageDataGet(uint32_t blk, uint32_t page, ImagePageInfo& info) override;

 protected:
  // The blocks that are set aside, in the order of their logical blocks. The last one is never written.
  enum SetAsideBlock : uint32_t {
    kUnlockedMap,
    kBottomBlank,
    kLockedMap,
    kTopBlank,
    kPartInfo,
    kBottomSpare
  };
  static constexpr uint32_t kSpecialBlocks = kBottomSpare;
  static constexpr uint32_t kSetAside = kBottomSpare + 1;

  enum class Area { kUnlocked, kLocked };

  struct Limits {
    uint32_t bad_blocks;  // of a socket, for its two tables together
    uint32_t map_pages;   // how often a table is written
    uint32_t info_pages;  // and the partition information
  };

  // The words of the partition information that do not follow from the layout.
  struct PartInfo {
    std::array<uint32_t, 2> signature;
    uint32_t version;
    uint32_t unlocked_start;
    std::array<uint32_t, 2> partition_version;
  };

  virtual Limits FormatLimits() const;
  virtual PartInfo ReadPartInfo() const;
  // Writes an area's table into an erased main area.
  virtual void PutTable(Bytes main, Dut dut, Area area);
  // Completes a page whose main area is written.
  virtual void SetSpareAreaValues(Bytes page) const;

  Area AreaOf(uint32_t block) const {
    return block < m_UnlockedAreaStartBlk ? Area::kLocked : Area::kUnlocked;
  }

  PerDut<std::array<uint32_t, kSetAside>> m_set_aside = {};

 private:
  void PartInfoBlkGenerate(uint32_t os_start, uint32_t os_blocks);
  bool BMPBufferGenerate(Dut dut) override;
  void CalculateReplacementBlks(Dut dut);

  uint32_t m_UnlockedAreaStartBlk = 0;
  DutPages m_UnlockedMapBuf;
  DutPages m_LockedMapBuf;
  HostArray<uint8_t> m_PartInfoBuf;
  HostArray<uint8_t> m_BlankPageBuf;
};
