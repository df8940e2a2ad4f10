#include "bbm/images/MediaTekScheme.h"

#include <algorithm>

#include "bbm/ecc/Hamming.h"
#include "bbm/images/MappedBlocks.h"

namespace {

constexpr uint32_t kRegionBlocks = 256;
constexpr uint32_t kRegionReserve = 12;
constexpr uint32_t kRegionSlots = kRegionBlocks - kRegionReserve;
constexpr uint32_t kEntryBytes = 4;  // in the placement table and in map pages

}  // namespace

// ---- Set-up ----

uint32_t MediaTekScheme::PartitionSetting(uint32_t number, const char* what, Where where) {
  return SFValueGetPrivate(Format("MTK Partition %d %s", number, what), where);
}

void MediaTekScheme::Initialize() {
  BadBlockMgr::Initialize();
  ReadPartitions();
  ReadFurtherSettings();
  LayOutFileSystem();
  if (m_mainarea_sz_bytes < kEccSectorBytes || m_spare_sz_bytes < MediaTekPage::SpareBytes(HasLargePages())) {
    Raise(ERR_CONFIG, "The page is too small for the MTK spare area");
  }
  m_pBlkMap.Take(m_dev_blocks);
  m_pPageBuf.Take(m_page_sz_bytes);
  SelectOwnBlocks();
}

void MediaTekScheme::ReadPartitions() {
  for (uint32_t number = 1; number <= kPartitions; ++number) {
    Partition& partition = m_partitions[number - 1];
    partition.start = PartitionSetting(number, "Start");
    partition.size = PartitionSetting(number, "Size");
    partition.code_flag = PartitionSetting(number, "CodeFlag");
    ReadFlags(number, partition);
    if (partition.IsUsed() && partition.start > m_dev_blocks) {
      Raise(ERR_GENERAL, "Partition Address exceeds device size.");
    }
  }
}

void MediaTekScheme::LayOutFileSystem() {
  const auto fs = std::ranges::find(m_partitions, Partition::kFileSystem, &Partition::code_flag);
  if (fs == m_partitions.end()) Raise(ERR_GENERAL, "No partition has CodeFlag 0.");
  m_bFSUsed = fs->IsUsed();
  m_FS_Start = m_bFSUsed ? fs->start : m_dev_blocks;
  if (!m_bFSUsed) return;

  m_Codepart_num = fs - m_partitions.begin();
  m_region_num = fs->size / kRegionBlocks;
  m_logical_blk_num = fs->max_blocks;
  if (m_region_num == 0) Raise(ERR_GENERAL, "FS partition is smaller than one region.");
  if (m_logical_blk_num > m_region_num * kRegionSlots) {
    Raise(ERR_GENERAL, "FS logical blocks exceed the FS regions.");
  }
  if (m_region_num * kRegionBlocks > m_dev_blocks - m_FS_Start) {
    Raise(ERR_GENERAL, "FS partition exceeds device size.");
  }
  if (PlacementTableBlock() > NumBlocksProgGet()) {
    Raise(ERR_GENERAL, "FS blocks exceed the programmable blocks.");
  }
}

void MediaTekScheme::SelectOwnBlocks() {
  if (!m_bFSUsed) return;
  uint32_t gap = m_FS_Start;
  for (const Partition& code : std::span(m_partitions).first(m_Codepart_num)) {
    if (!code.IsUsed()) continue;
    SelectBlock(code.start, true);
    gap = code.End();
  }
  SelectBlocks(FirstRegionBlock(), PlacementTableBlock(), true);
  SelectBlocks(gap, m_FS_Start, false);
  SelectBlocks(PlacementTableBlock(), m_dev_blocks, false);
  Host().BlockSelCommit();
}

// ---- Power-up ----

bool MediaTekScheme::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  bool stop = false;
  for (const Dut dut : kAllDuts) stop |= CheckFileSystemArea(dut);
  if (stop) return true;
  MapBlocks();
  return false;
}

bool MediaTekScheme::CheckFileSystemArea(Dut dut) {
  const uint32_t found = BadBlocks(dut).CountIn(m_FS_Start, RegionStart(m_region_num));
  const uint32_t allowed = m_region_num * kRegionSlots - m_logical_blk_num;
  return found > allowed &&
         FailDut(dut, 1, "Found too many bad blocks in FS area: %d, on DUT%d, max allowed is %d \n", found,
                 SocketOf(dut), allowed);
}

void MediaTekScheme::MapBlocks() {
  HostArray<uint8_t> table;
  table.Take(m_logical_blk_num * kEntryBytes, kErased);
  // What the image lacks of it stays erased, which is no slot number and is refused below.
  if (!table.empty()) ImageBytesGet(ImageOffset(PlacementTableBlock()), table);

  // A table that a device without bad blocks cannot follow is the image's fault, whatever the sockets hold.
  if (!PlaceFileSystem({}, table, [](uint32_t, uint32_t) {})) {
    Raise(ERR_BLOCK_MAP, "The FS placement table of the image does not fit the FS regions.");
  }
  m_pBlkMap.Clear();
  for (const Dut dut : kAllDuts) {
    MapCodeArea(dut);
    PlaceFileSystem(BadBlocks(dut), table,
                    [&](uint32_t logical, uint32_t place) { m_pBlkMap[dut][logical] = place; });
  }
}

void MediaTekScheme::MapCodeArea(Dut dut) {
  MapOntoGoodBlocks(m_pBlkMap[dut], 0, m_FS_Start, BadBlocks(dut), 0);
}

// The table holds a slot number (u32 LE) for each data block, of which only the region counts: a region's
// blocks follow its region block in their own order. A data block whose region lies past the last one, or
// before that of the block before it, or that finds no good block left in its region, has no room; nor
// has a region block in a region without good blocks. False: some block has none.
template <class Put>
bool MediaTekScheme::PlaceFileSystem(BadBlockList bad, ConstBytes table, Put put) const {
  bool fits = true;
  const auto place = [&](uint32_t logical, uint32_t region, uint32_t n) {
    const uint32_t block = bad.GoodUp(RegionStart(region), n);
    const bool has_room = block < RegionStart(region + 1);
    put(logical, has_room ? block : kNoRoom);
    fits &= has_room;
  };
  for (uint32_t region = 0; region < m_region_num; ++region) place(FirstRegionBlock() + region, region, 0);
  for (uint32_t j = 0, region = 0, n = 0; j < m_logical_blk_num; ++j) {
    const uint32_t slot = GetLe32(table, j * kEntryBytes);
    if (slot < FirstSlot(bad, region) || slot >= FirstSlot(bad, m_region_num)) {
      put(m_FS_Start + j, kNoRoom);
      fits = false;
      continue;
    }
    for (; slot >= FirstSlot(bad, region + 1); ++region) n = 0;
    place(m_FS_Start + j, region, ++n);
  }
  return fits;
}

// Slots are numbered through all regions, and each bad block takes one from its region.
int64_t MediaTekScheme::FirstSlot(BadBlockList bad, uint32_t region) const {
  return int64_t{region} * kRegionSlots - bad.CountIn(m_FS_Start, RegionStart(region));
}

uint32_t MediaTekScheme::RegionStart(uint32_t region) const { return m_FS_Start + region * kRegionBlocks; }

uint32_t MediaTekScheme::BadBlksInRegion(Dut dut, uint32_t region) {
  return BadBlocks(dut).CountIn(RegionStart(region), RegionStart(region + 1));
}

// ---- Blocks ----

uint32_t MediaTekScheme::PlaceOf(Dut dut, uint32_t logical) const {
  if (logical >= m_pBlkMap.size() || m_pBlkMap[dut][logical] == kNoRoom) return kNoBlock;
  return m_pBlkMap[dut][logical];
}

DutMask MediaTekScheme::DutsWithoutPlace(uint32_t logical) {
  const uint32_t code_blocks = std::min(m_FS_Start, NumBlocksProgGet());
  if (logical >= code_blocks) return 0;
  return DutsWhere([&](Dut dut) {
    const auto map = std::span(m_pBlkMap[dut]).first(code_blocks);
    return IsPastItsRoom(dut, logical) ||
           IsDisplaced(map, BadBlocks(dut), m_FS_Start, logical, IsSelectedBlock);
  });
}

PerDut<uint32_t> MediaTekScheme::BlockNumTranslate(uint32_t logical) {
  return ForEachDut([&](Dut dut) {
    if (logical < m_pBlkMap.size() && m_pBlkMap[dut][logical] == kNoRoom) return kNoBlock;
    if (const uint32_t place = PlaceOf(dut, logical); place != kNoBlock) return place;
    dbgprintf("unused %d blk in %d has called\n", logical, dut);
    return m_dev_blocks - 1;
  });
}

// ---- Pages ----

BadBlockMgr::PageData MediaTekScheme::PageDataGet(uint32_t blk, uint32_t page, ImagePageInfo& info) {
  const ConstBytes image = ImagePage(blk, page, info);
  if (blk == 0 && page == 0) return Patched(image, [this](Bytes out, Dut dut) { PutBootEntries(out, dut); });
  if (blk < m_FS_Start) return CodePage(blk, page, image);
  if (page == 0 && blk >= FirstRegionBlock() && blk < PlacementTableBlock()) {
    return RegionPage(blk - FirstRegionBlock(), image);
  }
  return PageData::Gang(image);
}

MediaTekPage MediaTekScheme::Sections(Bytes page, std::optional<uint32_t> value) const {
  return {.main = MainArea(page), .spare = SpareArea(page), .large = HasLargePages(), .value = value};
}

// The first sector holds eight copies of a boot header of 64 bytes:
//
//   50  6 x u16 LE  where logical blocks 1 to 6 lie; 0 beyond the first partition
void MediaTekScheme::PutBootEntries(Bytes page, Dut dut) const {
  constexpr uint32_t kHeaderBytes = 64;
  constexpr uint32_t kEntriesAt = 50;
  constexpr uint32_t kEntries = 6;
  for (uint32_t header = 0; header < kEccSectorBytes; header += kHeaderBytes) {
    for (uint32_t blk = 1; blk <= kEntries; ++blk) {
      PutLe16(page, header + kEntriesAt + 2 * (blk - 1), blk < m_partitions[0].size ? PlaceOf(dut, blk) : 0);
    }
  }
}

//    8  10 records  0  u32 LE  where the partition starts; 0 unless it is a code partition
//                   4  "ENFB"  if it has a block map
void MediaTekScheme::PutPartitionRecords(Bytes page, Dut dut, uint32_t first) const {
  for (uint32_t i = 0; i < kRecords; ++i) {
    const Partition& partition = m_partitions[first + i];
    PutLe32(page, RecordMarkAt(i) - kEntryBytes,
            IsCodePartition(first + i) ? PlaceOf(dut, partition.start) : 0);
    if (partition.map_flag == Partition::kMapped) PutText(page, RecordMarkAt(i), "ENFB");
  }
}

// The first pages of a partition with a block map say where the blocks after its first lie, as many as it
// has in all, each as a u32 LE. A page takes one entry for every four words, on a 16-bit device too.
BadBlockMgr::PageData MediaTekScheme::CodePage(uint32_t blk, uint32_t page, ConstBytes image) {
  if (blk == m_partitions[kTablePartition].start) {
    if (const std::optional<PageData> table = TablePage(page, image)) return *table;
  }
  const Partition* mapped = nullptr;
  for (const Partition& code : std::span(m_partitions).first(m_Codepart_num)) {
    if (code.start == blk && code.code_flag == Partition::kCode && code.map_flag == Partition::kMapped) {
      mapped = &code;
    }
  }
  const uint32_t per_page = m_page_size / kEntryBytes;
  const uint32_t before = page * per_page;
  if (mapped == nullptr || before > mapped->size) return PageData::Gang(image);
  return Patched(image, [&](Bytes out, Dut dut) {
    for (uint32_t i = 0; i < std::min(per_page, mapped->size - before); ++i) {
      PutLe32(out, i * kEntryBytes, PlaceOf(dut, blk + 1 + before + i));
    }
  });
}

//    64  u32 LE  the region's blocks that hold no slot: its reserve and its bad blocks
//   320  u32 LE  the same
BadBlockMgr::PageData MediaTekScheme::RegionPage(uint32_t region, ConstBytes image) {
  return m_pPageBuf.ServePatched(image, [&](Bytes out, Dut dut) {
    const uint32_t value = kRegionReserve + BadBlksInRegion(dut, region);
    for (const size_t at : {64, 320}) PutLe32(out, at, value);
    FinishSpare(Sections(out, value));
  });
}
