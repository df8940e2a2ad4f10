#include "bbm/replacement/BBMgr_GBBM.h"

#include "bbm/Scheme.h"
#include "bbm/ecc/Hamming.h"
#include "bbm/replacement/RbaMapTable.h"

namespace {

constexpr char m_OS_startblk_str[] = "OS: Start block";
constexpr char m_OS_numblks_str[] = "OS: Number of blocks";
constexpr char m_partinfo_sig_a_str[] = "Partition Info Signature (first half)";
constexpr char m_partinfo_sig_b_str[] = "Partition Info Signature (second half)";
constexpr char m_partinfo_ver_str[] = "Partition Info version";
constexpr char m_vers_part0_str[] = "Version Partition 0";
constexpr char m_vers_part1_str[] = "Version Partition 1";

}  // namespace

// ---- Once per job ----

void BBMgr_GBBM::Initialize() {
  SFValueGetPrivate(m_spec_func_RBA_size);  // the first setting to be missed
  RbaScheme::Initialize();
  ReadRba(Missing::kRaises);
  ReadUba(Missing::kRaises);
  const uint32_t os_start = SFValueGetPrivate(m_OS_startblk_str);
  const uint32_t os_blocks = SFValueGetPrivate(m_OS_numblks_str);
  m_UnlockedAreaStartBlk = os_start + os_blocks;
  Log("m_UnlockedAreaStartBlk=%d", m_UnlockedAreaStartBlk);

  RequirePageSize();
  m_UnlockedMapBuf.Take(m_page_sz_bytes);
  m_LockedMapBuf.Take(m_page_sz_bytes);
  m_PartInfoBuf.Take(m_page_sz_bytes, kErased);
  m_BlankPageBuf.Take(m_page_sz_bytes, kErased);
  PartInfoBlkGenerate(os_start, os_blocks);

  CheckLayout(m_image_blocks, m_dev_blocks, RbaEnd::kAtDeviceEnd);
  CheckUnlockedStart(uint64_t{os_start} + os_blocks);
  m_max_bad_blocks = ReplacementBlockCount(kSetAside);
  m_usUserBlkAmount = UserBlockCount(m_image_blocks, 0);

  for (const BLOCK_LIST_E list : {BLOCK_LIST_PROGRAM, BLOCK_LIST_ERASE}) {
    SelectBlocks(m_usUserBlkAmount, NumBlocksProgGet(), true, list);
  }
  Host().BlockSelCommit();
}

BBMgr_GBBM::Limits BBMgr_GBBM::FormatLimits() const {
  return {.bad_blocks = kMapTableEntries, .map_pages = 1, .info_pages = 1};
}

BBMgr_GBBM::PartInfo BBMgr_GBBM::ReadPartInfo() const {
  return {.signature = {SFValueGetPrivate(m_partinfo_sig_a_str), SFValueGetPrivate(m_partinfo_sig_b_str)},
          .version = SFValueGetPrivate(m_partinfo_ver_str),
          .unlocked_start = m_UnlockedAreaStartBlk,
          .partition_version = {SFValueGetPrivate(m_vers_part0_str), SFValueGetPrivate(m_vers_part1_str)}};
}

//    0  2 x u32 BE  signature
//    8  u32 LE      version
//   12  u32 LE      start of the unlocked area
//   16  u32 LE      2, the number of partitions
//   20  4 x u32 LE  the locked partition: start, blocks, 0, version
//   36  4 x u32 LE  the unlocked partition: start, blocks, 1, version
void BBMgr_GBBM::PartInfoBlkGenerate(uint32_t os_start, uint32_t os_blocks) {
  const PartInfo info = ReadPartInfo();
  const Bytes page = m_PartInfoBuf;
  const auto put_partition = [&](uint32_t number, uint32_t start, uint32_t blocks) {
    const Bytes entry = Slice(page, 20 + 16 * number, 16);
    PutLe32(entry, 0, start);
    PutLe32(entry, 4, blocks);
    PutLe32(entry, 8, number);
    PutLe32(entry, 12, info.partition_version[number]);
  };

  PutBe32(page, 0, info.signature[0]);
  PutBe32(page, 4, info.signature[1]);
  PutLe32(page, 8, info.version);
  PutLe32(page, 12, info.unlocked_start);
  PutLe32(page, 16, info.partition_version.size());
  put_partition(0, os_start, os_blocks);
  put_partition(1, m_UnlockedAreaStartBlk, m_dev_blocks - m_usRBABlkAmount - m_UnlockedAreaStartBlk);
  SetSpareAreaValues(page);
}

//   spare 6  3 bytes  the code of bytes 0-511, plain
//   spare 9  2 bytes  zeros
void BBMgr_GBBM::SetSpareAreaValues(Bytes page) const {
  PutBytes(SpareArea(page), 6, EccGen3(page, false));
  PutLe16(SpareArea(page), 9, 0);
}

// ---- At each power-up ----

bool BBMgr_GBBM::BMPBufferGenerate(Dut dut) {
  CalculateReplacementBlks(dut);
  const Bytes unlocked = m_UnlockedMapBuf.BlankPage(dut);
  const Bytes locked = m_LockedMapBuf.BlankPage(dut);
  const uint32_t count = BadBlocks(dut).Count();
  if (count > FormatLimits().bad_blocks) return FailMapTableTooSmall(dut, count);

  PutTable(MainArea(unlocked), dut, Area::kUnlocked);
  SetSpareAreaValues(unlocked);
  PutTable(MainArea(locked), dut, Area::kLocked);
  SetSpareAreaValues(locked);
  return false;
}

void BBMgr_GBBM::CalculateReplacementBlks(Dut dut) {
  const BadBlockList bad = BadBlocks(dut);
  uint32_t from_top = 0;
  uint32_t from_bottom = 0;
  const auto take_from_top = [&] { return bad.GoodDown(m_dev_blocks - 1, from_top++); };
  const auto take_from_bottom = [&] { return bad.GoodUp(m_usRBAStartNo, from_bottom++); };

  for (const SetAsideBlock use : {kPartInfo, kTopBlank, kLockedMap}) m_set_aside[dut][use] = take_from_top();
  for (const SetAsideBlock use : {kUnlockedMap, kBottomBlank, kBottomSpare}) {
    m_set_aside[dut][use] = take_from_bottom();
  }
  for (BB_LIST_ENTRY& entry : bad) {
    if (IsInRba(entry.bad_blk)) {
      entry.repl_blk = entry.bad_blk;
    } else {
      entry.repl_blk = AreaOf(entry.bad_blk) == Area::kLocked ? take_from_top() : take_from_bottom();
    }
  }
  // The limit of bad blocks, to which the list has been cut, keeps the two ends apart.
  if (from_top + from_bottom + bad.CountIn(m_usRBAStartNo, m_dev_blocks) > m_usRBABlkAmount) {
    Raise(ERR_CONFIG, "RBA table overflow");
  }
}

// The unlocked area's table also lists the RBA's own bad blocks, each as its own replacement.
void BBMgr_GBBM::PutTable(Bytes main, Dut dut, Area area) {
  PutMapTable(main, ByteOrder::kLittle, kMapTableVersion, BadBlocks(dut),
              [&](uint32_t block) { return AreaOf(block) == area; });
}

// ---- Per block and page ----

PerDut<uint32_t> BBMgr_GBBM::BlockNumTranslate(uint32_t logical) {
  if (logical >= NumBlocksProgGet()) Raise(ERR_BLOCK_MAP);
  if (logical < m_usUserBlkAmount) return RbaScheme::BlockNumTranslate(logical);
  return ForEachDut([&](Dut dut) { return m_set_aside[dut][logical - m_usUserBlkAmount]; });
}

BadBlockMgr::PageData BBMgr_GBBM::PageDataGet(uint32_t blk, uint32_t page, ImagePageInfo& info) {
  if (blk >= NumBlocksProgGet() || page >= m_pages_per_block) Raise(ERR_BLOCK_MAP);
  if (blk < m_usUserBlkAmount) return BadBlockMgr::PageDataGet(blk, page, info);

  const uint32_t use = blk - m_usUserBlkAmount;
  const Limits limits = FormatLimits();
  if (use == kUnlockedMap && page < limits.map_pages) return m_UnlockedMapBuf.Serve();
  if (use == kLockedMap && page < limits.map_pages) return m_LockedMapBuf.Serve();
  return PageData::Gang(use == kPartInfo && page < limits.info_pages ? m_PartInfoBuf : m_BlankPageBuf);
}

BB_SCHEME(BBMgr_GBBM, .id = 0x03, .name = "Samsung GBBM style", .construct = ConstructScheme<BBMgr_GBBM>)
