#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "bbm/DutBlockMap.h"
#include "bbm/DutPages.h"
#include "bbm/Scheme.h"
#include "bbm/SpecialMarks.h"
#include "bbm/images/BlockBitmap.h"
#include "bbm/images/MappedBlocks.h"
#include "bbm/images/TrueFfsUnits.h"
#include "bbm/skip/BBMgr_Qualcomm.h"

namespace {

// Partitions for TrueFFS. The first three start where the job says, and each further one behind the one
// before it; all skip bad blocks. The last partition only holds the image's last two blocks, on its two
// highest good ones: the partition table, and above it the bad-block table, which a later job can read back.
class BBMgr_ORNAND_TrueFFS : public BBMgr_Qualcomm {
 public:
  using BBMgr_Qualcomm::BBMgr_Qualcomm;
  using BBMgr_Qualcomm::BlockNumTranslate;

  void Initialize() override;
  // Fails sockets, but only the checks of the base can stop the power-up.
  bool BadBlocksReadNotify() override;
  PerDut<uint32_t> BlockNumTranslate(uint32_t logical) override {
    if (logical >= m_dev_blocks) Raise(ERR_CONFIG, "Wrong Block # Passed In");
    return m_pBlkMap.Translate(logical);
  }
  // The DUTs on which a block outside the units stays on a bad block, or on one that a unit takes.
  DutMask DutsWithoutPlace(uint32_t logical) override;
  uint32_t NumBlocksProgGet() override { return m_dev_blocks; }
  PageData PageDataGet(uint32_t blk, uint32_t page, ImagePageInfo& info) override;
  MarkCodes GetSpecialBBmark() override { return m_pSpecialBBmark.Codes(); }

  // The bad-block table goes first, so that an interrupted job still leaves a record.
  uint32_t GetNumBlocksPreProg() override { return 1; }
  uint32_t GetPreProgBlock(uint32_t, PerDut<uint32_t>& phys) override {
    phys = BlockNumTranslate(BBTableBlock());
    return BBTableBlock();
  }

  BBMARK_STYLE_E BB_QueryStyle() override { return BBMARK_TABLE; }
  void BB_InitialHandleBBMark() override;
  uint32_t BB_TableGetNumPages() override { return kSearchedBlocks; }
  bool BB_TableQueryPage(uint32_t i, uint32_t& blk, uint32_t& page) override {
    blk = SearchedBlock(i);
    page = 0;
    return i < kSearchedBlocks;
  }
  bool BB_TableAnalyzeResult(uint32_t i, const PerDut<ConstBytes>& pages) override;
  bool BB_GetBadBlockInfo(BadBlockInfo info) override;

 private:
  static constexpr uint32_t kBootPartitions = 2;
  static constexpr uint32_t kTablePages = 2;       // of each table block
  static constexpr uint32_t kSearchedBlocks = 16;  // at the top of the device
  static constexpr std::string_view kBBTableSignature = "BBTABLE";
  static constexpr std::string_view kPPTableSignature = "CNAND";

  // Letters by which a failure report tells its cause: "BB", "CC" and "DD".
  enum FailureTag : uint16_t { kMixedDevices = 0x4242, kPartitionFull = 0x4343, kNoTableBlocks = 0x4444 };

  uint32_t BBTableBlock() const { return m_dev_blocks - 1; }
  uint32_t PPTableBlock() const { return m_dev_blocks - 2; }
  uint32_t SearchedBlock(uint32_t i) const { return m_dev_blocks - kSearchedBlocks + i; }
  uint32_t TablePartition() const { return max_partitions - 1; }
  static constexpr uint32_t RecordAt(uint32_t partition) { return 60 + 56 * (partition - kBootPartitions); }
  uint32_t PartBB(Dut dut, uint32_t i) {
    return BadBlocks(dut).CountIn(m_partitions[i].start, m_partitions[i].end + 1);
  }
  void ReadDebugLevel() { alg_debug = SettingOr("Debug Messages in Eventlog", alg_debug); }

  void ReadPartitions();
  void CheckUnitsFit() const;
  void CheckPageSize() const;
  void BuildMarkTable();

  void MapBlocks(Dut dut);
  uint32_t MapUnits(Dut dut, uint32_t i);
  uint64_t UnitsEnd(uint32_t i, const TrueFfsUnits& units) const;
  uint32_t MapTableBlocks(Dut dut);
  void UpdatePartitionTables(Dut dut, uint32_t i, uint32_t last_block);
  void FailPartition(Dut dut, uint32_t i, FailureTag tag);
  void CheckBitmapRoom(Dut dut);
  void PrintPartitionTable(Dut dut, uint32_t i);
  void PrintMappedBlocks(Dut dut);

  bool IsBBTable(ConstBytes page) const { return HasText(page, m_page_size, kBBTableSignature); }
  bool HasBit(uint32_t blk) const;
  PageData BBTablePage(uint32_t page, ConstBytes image);
  PageData PPTablePage(uint32_t page, ConstBytes image);
  void ReadBBTable(Dut dut, uint32_t i, ConstBytes page);
  void NoteMarkedTableBlock(Dut dut, uint32_t i);

  std::array<TrueFfsPartition, kTrueFfsPartitions> m_partitions;
  uint32_t max_partitions = 0;  // the used ones, which come first
  uint32_t alg_debug = 0;
  PerDut<std::array<TrueFfsUnits, kTrueFfsPartitions>> m_units;
  MarkTable m_pSpecialBBmark;
  DutBlockMap m_pBlkMap;
  DutPages m_pPageBuf;

  // What the running scan has read back.
  int32_t m_BBTableIndex = -1;  // of the last table found
  HostArray<DutMask> m_pBadBlockInfo;
  PerDut<uint32_t> m_BBTableBlk = {};  // 0: no table
};

// ---- Set-up ----

void BBMgr_ORNAND_TrueFFS::Initialize() {
  Log("BBMgr_ORNAND_TrueFFS was built on %s %s", __DATE__, __TIME__);
  BadBlockMgr::Initialize();
  ReadPartitions();
  CheckPageSize();
  m_pPageBuf.Take(m_page_sz_bytes);
  m_pBadBlockInfo.Take(m_dev_blocks);
  m_pBlkMap.Take(m_dev_blocks);
  BuildMarkTable();
  CheckUnitsFit();
}

void BBMgr_ORNAND_TrueFFS::ReadPartitions() {
  for (uint32_t i = 0; i < kTrueFfsPartitions; ++i) {
    const auto setting = [i](const char* what) {
      return SFValueGetPrivate(Format("QMP Partition %d %s", i + 1, what));
    };
    TrueFfsPartition& partition = m_partitions[i];
    partition = {setting("Start"), setting("End"), setting("Length"), setting("Attribute")};
    if (partition.end >= m_dev_blocks && (partition.IsUsed() || partition.end != TrueFfsPartition::kUnused)) {
      Raise(ERR_GENERAL, "Partition End Address exceeds device size.");
    }
    if (partition.end < partition.start) Raise(ERR_GENERAL, "Partition Start address exceeds end address.");
    if (!partition.IsUsed()) continue;
    if (i > 0 && m_partitions[i - 1].end >= partition.start) Raise(ERR_GENERAL, "Partition overlap.");
    max_partitions = i + 1;
  }
  if (max_partitions < 2) Raise(ERR_GENERAL, "At least two partitions are needed.");
}

// Units that pass the device's end without bad blocks are the layout's fault, whatever the sockets hold.
void BBMgr_ORNAND_TrueFFS::CheckUnitsFit() const {
  std::array<TrueFfsUnits, kTrueFfsPartitions> units;
  for (uint32_t i = 0; i < max_partitions; ++i) units[i] = TrueFfsUnits(m_partitions[i]);
  UpdateTransferUnits(std::span(units).first(max_partitions), m_dev_blocks, 0);
  for (uint32_t i = 0; i < TablePartition(); ++i) {
    if (UnitsEnd(i, units[i]) > m_dev_blocks) Raise(ERR_CHECK_FAILED, "assert failed: endPart<m_dev_blocks");
  }
}

void BBMgr_ORNAND_TrueFFS::CheckPageSize() const {
  uint32_t needed = m_page_size + kBBTableSignature.size();
  if (TablePartition() > kBootPartitions) {
    needed = std::max(needed, RecordAt(TablePartition() - 1) + TrueFfsUnits::kRecordBytes);
  }
  if (m_page_sz_bytes < needed) Raise(ERR_CONFIG, "The page is too small for the TrueFFS tables");
}

// The marks that the settings describe, except that small 8-bit pages have no mark in byte 0.
void BBMgr_ORNAND_TrueFFS::BuildMarkTable() {
  RequireKnownBusWidth(m_dev_word_size, "device data width specified nither 16 nor 8!?");
  std::optional<uint32_t> offset;
  if (SettingOr("Special BB Mark Valid", 0) != 0) offset = SettingOr("Bad Block Marker Offset", 0);
  if (offset >= std::min(kMarkTableEntries - 1, m_spare_size)) {
    Raise(ERR_GENERAL, "Bad Block Marker Offset is out of range.");
  }
  m_pSpecialBBmark = MarksFromSettings(m_dev_word_size, m_mainarea_sz_bytes);
  if (m_dev_word_size == 1 && m_page_size == 512 && offset != 0u) m_pSpecialBBmark.Set(0, BBMARK_SKIP);
}

// ---- Power-up ----

bool BBMgr_ORNAND_TrueFFS::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  ReadDebugLevel();
  SelectBlocks(m_partitions[TablePartition()].start, m_partitions[TablePartition()].end - 1, false);
  Host().BlockSelCommit();
  for (const Dut dut : kAllDuts) {
    MapBlocks(dut);
    CheckBitmapRoom(dut);
  }

  if (alg_debug == 0) return false;
  Log("Skt P StartB EndB Size TotalGU VirtulU TransU SparU QickMUs FirsU LasU FirsQMU BB TBB");
  for (const uint32_t socket : {1, 2, 3, 4}) {
    for (uint32_t i = 0; i < max_partitions; ++i) PrintPartitionTable(DutOf(socket), i);
  }
  for (const uint32_t socket : {1, 2, 3, 4}) PrintMappedBlocks(DutOf(socket));
  return false;
}

DutMask BBMgr_ORNAND_TrueFFS::DutsWithoutPlace(uint32_t logical) {
  // After a Program, a pre-programmed block is not selected again until the power-up is over.
  const auto claims = [this](uint32_t blk) { return blk == BBTableBlock() || IsSelected(blk); };
  return DutsWhere([&](Dut dut) {
    const HostArray<uint32_t>& map = m_pBlkMap[dut];
    const uint32_t place = map[logical];
    // The tables keep the two highest good blocks of their partition, however far the units reach.
    if (logical >= PPTableBlock()) return place >= m_dev_blocks || BadBlocks(dut).Contains(place);
    const bool on_a_table =
        std::ranges::any_of(std::array{PPTableBlock(), BBTableBlock()},
                            [&](uint32_t table) { return map[table] == place && claims(table); });
    return on_a_table ||
           IsDisplaced(std::span(map).first(PPTableBlock()), BadBlocks(dut), m_dev_blocks, logical, claims);
  });
}

void BBMgr_ORNAND_TrueFFS::MapBlocks(Dut dut) {
  for (uint32_t i = 0; i < max_partitions; ++i) m_units[dut][i] = TrueFfsUnits(m_partitions[i]);
  const uint32_t bad_blocks = BadBlocks(dut).Count();
  if (!UpdateTransferUnits(std::span(m_units[dut]).first(max_partitions), m_dev_blocks, bad_blocks)) {
    Log("Too many bad blocks in socket:%d %d", SocketOf(dut), bad_blocks);
  }

  for (uint32_t blk = 0; blk < m_dev_blocks; ++blk) m_pBlkMap[dut][blk] = blk;
  for (uint32_t i = 0; i < max_partitions; ++i) {
    const bool holds_tables = i == TablePartition();
    if ((i < kBootPartitions || holds_tables) &&
        PartBB(dut, i) > m_partitions[i].Size() - m_partitions[i].length) {
      FailPartition(dut, i, kPartitionFull);
    }
    UpdatePartitionTables(dut, i, holds_tables ? MapTableBlocks(dut) : MapUnits(dut, i));
  }
}

// Returns the last block taken.
uint32_t BBMgr_ORNAND_TrueFFS::MapUnits(Dut dut, uint32_t i) {
  const uint32_t start = m_partitions[i].start;
  const TrueFfsUnits& units = m_units[dut][i];
  const uint32_t endPart = start + units.Count() - 1;
  if (start != units.m_FirstQMU && alg_debug > 1) {
    Log("Relocating whole Partition Skt: %d P: %d StartP:%5d Map2:%5d EndP:%5d", SocketOf(dut), i, start,
        units.m_FirstQMU, endPart);
  }
  // Bad blocks change the transfer units, and can take a partition past the end on one socket only.
  if (UnitsEnd(i, units) > m_dev_blocks && IsActive(dut)) FailPartition(dut, i, kPartitionFull);
  const auto end = static_cast<uint32_t>(std::min<uint64_t>(UnitsEnd(i, units), m_dev_blocks));
  return MapOntoGoodBlocks(m_pBlkMap[dut], start, end, BadBlocks(dut), units.m_FirstQMU) - 1;
}

// The logical block after a partition's units, in 64 bits so that no sum wraps.
uint64_t BBMgr_ORNAND_TrueFFS::UnitsEnd(uint32_t i, const TrueFfsUnits& units) const {
  return uint64_t{m_partitions[i].start} + units.m_VirtualU + units.m_SpareU + units.m_QuickMountU +
         units.m_TransferU;
}

// Returns the lower of the two. A partition of no more than two blocks is never found to hold them.
uint32_t BBMgr_ORNAND_TrueFFS::MapTableBlocks(Dut dut) {
  const TrueFfsPartition& partition = m_partitions[TablePartition()];
  const uint32_t higher = BadBlocks(dut).GoodDown(partition.end);
  const uint32_t lower = BadBlocks(dut).GoodDown(partition.end, 1);
  if (lower == kNoBlock || lower < partition.start || partition.Size() <= 2) {
    FailPartition(dut, TablePartition(), kNoTableBlocks);
    return partition.start;
  }
  m_pBlkMap[dut][BBTableBlock()] = higher;
  m_pBlkMap[dut][PPTableBlock()] = lower;
  if (higher != BBTableBlock()) {
    Log("Mapped socket: %d  BB/PP-table blocks to: %d %d ", SocketOf(dut), higher, lower);
  }
  return lower;
}

void BBMgr_ORNAND_TrueFFS::UpdatePartitionTables(Dut dut, uint32_t i, uint32_t last_block) {
  TrueFfsUnits& units = m_units[dut][i];
  if (i == TablePartition()) {
    // The partition below grows up to the tables.
    TrueFfsUnits& below = m_units[dut][i - 1];
    units.m_FirstQMU = units.m_FirstU = last_block;
    below.m_LastU = last_block - 1;
    below.m_TotalGU = last_block - PartBB(dut, i - 1) - below.m_FirstQMU;
    below.m_VirtualU = below.m_TotalGU - below.m_TransferU - below.m_QuickMountU - below.m_SpareU;
  } else if (i >= kBootPartitions) {
    TrueFfsUnits& next = m_units[dut][i + 1];
    units.m_LastU = last_block;
    next.m_FirstQMU = last_block + 1;
    next.m_FirstU = next.m_FirstQMU + next.m_QuickMountU;
  }

  for (const BB_LIST_ENTRY& entry : BadBlocks(dut)) {
    if (entry.bad_blk < units.m_FirstQMU || entry.bad_blk >= units.m_FirstU) continue;
    ++units.m_FirstU;
    if (alg_debug == 0) continue;
    Log("Allocating blks between QMU & FirstU - Skt:%d, Partition:%d, BadBlock:%d, FirstU:%d", SocketOf(dut),
        i, entry.bad_blk, units.m_FirstU);
  }
}

void BBMgr_ORNAND_TrueFFS::FailPartition(Dut dut, uint32_t i, FailureTag tag) {
  Log("Too many bad (%d) blocks in partition %d on DUT%d", PartBB(dut, i), i, SocketOf(dut));
  Host().DUTFailReport(AlgorithmTypes::READ, DutBit(dut), PartBB(dut, i), tag);
}

void BBMgr_ORNAND_TrueFFS::CheckBitmapRoom(Dut dut) {
  for (const BB_LIST_ENTRY& entry : BadBlocks(dut)) {
    if (HasBit(entry.bad_blk) || !IsActive(dut)) continue;
    FailDut(dut, 1, "BBTABLE has no room for bad block %d on Skt%d", entry.bad_blk, SocketOf(dut));
  }
}

void BBMgr_ORNAND_TrueFFS::PrintPartitionTable(Dut dut, uint32_t i) {
  const TrueFfsPartition& partition = m_partitions[i];
  const TrueFfsUnits& units = m_units[dut][i];
  Log("%3X %1X %4d %4d %4d  %6d  %6d %6d %6d %6d  %5d %5d %5d %4X %x", SocketOf(dut), i, partition.start,
      partition.end, partition.length, units.m_TotalGU, units.m_VirtualU, units.m_TransferU, units.m_SpareU,
      units.m_QuickMountU, units.m_FirstU, units.m_LastU, units.m_FirstQMU, PartBB(dut, i), max_partitions);
}

void BBMgr_ORNAND_TrueFFS::PrintMappedBlocks(Dut dut) {
  for (const BB_LIST_ENTRY& entry : BadBlocks(dut)) {
    Log("SKT:%d, Blocks mapped %d --> %d", SocketOf(dut), entry.bad_blk, m_pBlkMap[dut][entry.bad_blk]);
  }
}

// ---- The tables ----

BadBlockMgr::PageData BBMgr_ORNAND_TrueFFS::PageDataGet(uint32_t blk, uint32_t page, ImagePageInfo& info) {
  const ConstBytes image = ImagePage(blk, page, info);
  if (blk < PPTableBlock() || page >= kTablePages) return PageData::Gang(image);
  return blk == BBTableBlock() ? BBTablePage(page, image) : PPTablePage(page, image);
}

// The bitmap ends with the main area, in which a 16-bit device also has the signature.
bool BBMgr_ORNAND_TrueFFS::HasBit(uint32_t blk) const {
  const uint32_t at = BitmapByteOf(blk);
  return at < m_mainarea_sz_bytes && (at < m_page_size || at >= m_page_size + kBBTableSignature.size());
}

// The image's page, stored with the bytes of each bus word reversed:
//
//             0  bitmap     0 = bad
//   m_page_size  "BBTABLE"  that number of bytes, though it counts words
BadBlockMgr::PageData BBMgr_ORNAND_TrueFFS::BBTablePage(uint32_t page, ConstBytes image) {
  if (!IsBBTable(image)) {
    Log("BBTABLE not found in image.bin - %d", page);
    Raise(ERR_CONFIG, "BBTABLE not found in image.bin");
  }
  return m_pPageBuf.ServePatched(image, [this](Bytes out, Dut dut) {
    for (const BB_LIST_ENTRY& entry : BadBlocks(dut)) {
      if (HasBit(entry.bad_blk)) PutBlockBit(out, entry.bad_blk, false);
    }
    ReverseUnits(out, m_dev_word_size);
  });
}

// The image's page:
//
//    0  "CNAND"
//   60  a record every 56 bytes, for each partition between the boot partitions and the last
BadBlockMgr::PageData BBMgr_ORNAND_TrueFFS::PPTablePage(uint32_t page, ConstBytes image) {
  if (!HasText(image, 0, kPPTableSignature)) {
    Log("CNAND not found in image.bin - %d", page);
    Raise(ERR_CONFIG, "CNAND-PP-TABLE not found in image.bin");
  }
  return m_pPageBuf.ServePatched(image, [this](Bytes out, Dut dut) {
    for (uint32_t i = kBootPartitions; i < TablePartition(); ++i) {
      m_units[dut][i].PutRecord(Slice(out, RecordAt(i), TrueFfsUnits::kRecordBytes));
    }
  });
}

// ---- Reading the bad-block table back ----

void BBMgr_ORNAND_TrueFFS::BB_InitialHandleBBMark() {
  m_BBTableIndex = -1;
  m_pBadBlockInfo.Fill(0);
  m_BBTableBlk = {};
}

bool BBMgr_ORNAND_TrueFFS::BB_TableAnalyzeResult(uint32_t i, const PerDut<ConstBytes>& pages) {
  if (i == 0) Log("TrueFFS- Searching BBTABLE in device, pageindex:#%d %x", i, m_page_size);
  ReadDebugLevel();
  if (i >= kSearchedBlocks) return false;
  for (const Dut dut : kAllDuts) {
    if (!IsActive(dut)) continue;
    const Bytes page = m_pPageBuf.Page(dut);
    BBTable_Flexmemcpy(page, pages[dut], 0, 0);
    ReverseUnits(page, m_dev_word_size);
    if (IsBBTable(page)) ReadBBTable(dut, i, page);
  }
  return true;
}

void BBMgr_ORNAND_TrueFFS::ReadBBTable(Dut dut, uint32_t i, ConstBytes page) {
  const uint32_t table_blk = SearchedBlock(i);
  if (alg_debug > 2) Log("BBTABLE found in device: %d  block: %d  index: %d", SocketOf(dut), table_blk, i);
  for (uint32_t blk = 0; blk < m_dev_blocks; ++blk) {
    if (!HasBit(blk) || GetBlockBit(page, blk)) continue;
    if (blk == table_blk) {
      NoteMarkedTableBlock(dut, i);
    } else {
      m_pBadBlockInfo[blk] |= DutBit(dut);
    }
  }
  m_BBTableBlk[dut] = table_blk;
  m_BBTableIndex = static_cast<int32_t>(i);
}

// A table that lists its own block is protecting itself. The debug level says whether to respect that.
void BBMgr_ORNAND_TrueFFS::NoteMarkedTableBlock(Dut dut, uint32_t i) {
  if (alg_debug == 0) return;
  const bool rewrite = alg_debug > 1;
  Log("BBmark found: s:%d b:%d i:%d, %s Erase & Program for BBTABLE block.", SocketOf(dut), SearchedBlock(i),
      i, rewrite ? "Enabling" : "Disabling");
  SelectBlock(BBTableBlock(), rewrite, BLOCK_LIST_ERASE);
  SelectBlock(BBTableBlock(), rewrite, BLOCK_LIST_PROGRAM);
  Host().BlockSelCommit();
}

bool BBMgr_ORNAND_TrueFFS::BB_GetBadBlockInfo(BadBlockInfo info) {
  if (info.empty() || m_BBTableIndex < 0) return false;
  for (const Dut dut : kAllDuts) {
    if (!IsActive(dut) || m_BBTableBlk[dut] != 0) continue;
    Log("Fresh and Reprogram devices are mixed %x", m_BBTableIndex);
    Host().DUTFailReport(AlgorithmTypes::READ, DutBit(dut), kMixedDevices, 1);
  }
  PutBytes(info, 0, m_pBadBlockInfo);
  return true;
}

}  // namespace

BB_SCHEME(BBMgr_ORNAND_TrueFFS_MPF, .id = 0x9E, .name = "ORNAND TrueFFS 6.5.2",
          .construct = ConstructScheme<BBMgr_ORNAND_TrueFFS>)
