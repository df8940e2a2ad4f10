// What the schemes for MediaTek targets share. The image holds, in logical blocks:
//
//   | code partitions | gap | file-system data | a block per region | placement table |
//   0                       m_FS_Start
//
// On the device the file system is cut into regions of 256 blocks. Each starts with its region block, and
// the placement table, which is never programmed, says to which region each data block goes. Some pages of
// the image are patched for each socket with where its blocks have gone.
#pragma once

#include <array>
#include <optional>

#include "bbm/DutBlockMap.h"
#include "bbm/DutPages.h"
#include "bbm/images/MediaTekSpare.h"
#include "bbm/skip/BBMgr_Qualcomm.h"

class MediaTekScheme : public BBMgr_Qualcomm {
 public:
  using BBMgr_Qualcomm::BBMgr_Qualcomm;
  using BBMgr_Qualcomm::BlockNumTranslate;

  // Raises ERR_GENERAL for partitions that the device cannot hold, and ERR_CONFIG for too small a page.
  void Initialize() override;
  // Raises ERR_BLOCK_MAP for a placement table that a device without bad blocks cannot follow.
  bool BadBlocksReadNotify() override;
  // A file-system block for which a socket's bad blocks leave no room goes to no block there. Any other
  // block without a place goes to the last one; such a block is never selected.
  PerDut<uint32_t> BlockNumTranslate(uint32_t logical) override;
  // The DUTs on which a code block is pushed into the file system, or onto a selected block.
  DutMask DutsWithoutPlace(uint32_t logical) override;
  uint32_t NumBlocksProgGet() override { return m_dev_blocks - m_max_bad_blocks; }
  PageData PageDataGet(uint32_t blk, uint32_t page, ImagePageInfo& info) override;

 protected:
  static constexpr uint32_t kPartitions = 16;
  static constexpr uint32_t kTablePartition = 1;  // whose first block holds the partition table

  struct Partition {
    static constexpr uint32_t kUnused = 0xFFFFFFFF;
    enum CodeFlag : uint32_t { kFileSystem = 0, kCode = 1 };
    enum MapFlag : uint32_t { kMapped = 1, kReserved = 2 };

    uint32_t start = 0;
    uint32_t size = 0;
    uint32_t code_flag = 0;
    uint32_t map_flag = 0;
    uint32_t max_blocks = 0;  // of the file system: its data blocks

    bool IsUsed() const { return start != kUnused; }
    // The block after its last, or kNoBlock when that is no 32-bit number.
    uint32_t End() const { return start + std::min(size, kNoBlock - start); }
  };

  // ---- What sets a scheme apart ----

  // Reads what follows Start, Size and CodeFlag.
  virtual void ReadFlags(uint32_t number, Partition& partition) = 0;
  virtual void ReadFurtherSettings() {}
  // Maps the blocks below m_FS_Start, by default by skipping.
  virtual void MapCodeArea(Dut dut);
  // Whether a code block lies beyond the room that its partition has on the DUT.
  virtual bool IsPastItsRoom(Dut /*dut*/, uint32_t /*logical*/) const { return false; }
  // A page of the first block of kTablePartition, if it is one of the scheme's.
  virtual std::optional<PageData> TablePage(uint32_t page, ConstBytes image) = 0;
  virtual void FinishSpare(const MediaTekPage& page) const { SetSpareAreaValues(page); }

  // ---- For the schemes ----

  static uint32_t PartitionSetting(uint32_t number, const char* what, Where where = Where::current());
  // kNoBlock for a block without a place.
  uint32_t PlaceOf(Dut dut, uint32_t logical) const;
  bool IsCodePartition(uint32_t index) const {
    return index < m_Codepart_num && m_partitions[index].IsUsed();
  }
  // Lists ten partitions from `first` on, and marks those that have a block map.
  void PutPartitionRecords(Bytes page, Dut dut, uint32_t first) const;
  // The second half of the `i`-th of those records.
  static constexpr uint32_t RecordMarkAt(uint32_t i) { return 12 + 8 * i; }
  static constexpr uint32_t kRecords = 10;
  static constexpr uint32_t kRecordCountAt = 88;

  // Serves each DUT a copy of `image` after patch(page, dut), with its spare area brought up to date.
  template <class Patch>
  PageData Patched(ConstBytes image, Patch patch) {
    return m_pPageBuf.ServePatched(image, [&](Bytes page, Dut dut) {
      patch(page, dut);
      FinishSpare(Sections(page));
    });
  }

  std::array<Partition, kPartitions> m_partitions;
  DutBlockMap m_pBlkMap;
  DutPages m_pPageBuf;
  uint32_t m_Codepart_num = 0;  // 0 when there is no file system
  uint32_t m_FS_Start = 0;      // m_dev_blocks when there is none

 private:
  void ReadPartitions();
  void LayOutFileSystem();
  void SelectOwnBlocks();
  bool CheckFileSystemArea(Dut dut);
  void MapBlocks();
  // Tells put(logical, physical) where each file-system block goes, kNoRoom where it has no room.
  template <class Put>
  bool PlaceFileSystem(BadBlockList bad, ConstBytes table, Put put) const;
  int64_t FirstSlot(BadBlockList bad, uint32_t region) const;
  uint32_t RegionStart(uint32_t region) const;
  uint32_t BadBlksInRegion(Dut dut, uint32_t region);
  uint32_t FirstRegionBlock() const { return m_FS_Start + m_logical_blk_num; }
  uint32_t PlacementTableBlock() const { return FirstRegionBlock() + m_region_num; }

  bool HasLargePages() const { return m_page_size == 2048; }
  MediaTekPage Sections(Bytes page, std::optional<uint32_t> value = std::nullopt) const;
  void PutBootEntries(Bytes page, Dut dut) const;
  PageData CodePage(uint32_t blk, uint32_t page, ConstBytes image);
  PageData RegionPage(uint32_t region, ConstBytes image);

  // In the map: a file-system block that this socket's bad blocks leave without room.
  static constexpr uint32_t kNoRoom = kNoBlock - 1;

  uint32_t m_region_num = 0;
  uint32_t m_logical_blk_num = 0;  // the file system's data blocks
  bool m_bFSUsed = false;
};
