#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <utility>

#include "bbm/DutPages.h"
#include "bbm/Scheme.h"
#include "bbm/partition/LinuxBadBlockTable.h"
#include "bbm/partition/PartitionMap.h"

namespace {

enum Style : uint32_t {
  kStyleNone = 0,       // blocks stay in place, and a bad one's data is left out
  kStyleSkip = 1,       // skips upwards from the start
  kStyleTableSkip = 2,  // table blocks, which skip downwards from the end
  kStyleTableNone = 3,  // table blocks, placed as with kStyleNone
};

struct StyledPartition {
  static constexpr uint32_t kUnset = 0xFFFFFFFF;

  // All settings are optional. Attribute stands in for Style and maxBB:
  //
  //   bits 0-6    style; skip when the whole low byte is 0xFF
  //   bit  7      no padding: the image leaves out the partition's spares
  //   bits 16-31  bad blocks allowed; 0xFFFF leaves that to the style
  static StyledPartition Read(uint32_t number) {
    const auto setting = [&](const char* field, uint32_t missing) {
      return SettingOr(PartitionSettingName("QMP", number, field), missing);
    };
    StyledPartition partition;
    partition.start = partition.data_start = setting("Start", kUnset);
    partition.end = setting("End", kUnset);
    partition.length = setting("Length", 0);
    partition.style = setting("Style", kUnset);
    partition.max_bad = setting("maxBB", kUnset);

    const uint32_t attribute = setting("Attribute", kUnset);
    if (partition.style == kUnset) {
      const uint32_t low_byte = (attribute & 0xFF) != 0xFF ? attribute & 0xFF : kStyleSkip;
      partition.style = low_byte & 0x7F;
      partition.no_padding = (low_byte & 0x80) != 0;
    }
    if (partition.max_bad == kUnset) {
      partition.max_bad = attribute >> 16 != 0xFFFF ? attribute >> 16 : partition.MaxBadOfStyle();
    }
    return partition;
  }

  bool IsUsed() const { return start != kUnset && length != 0 && length != kUnset; }
  bool IsTable() const { return style == kStyleTableSkip || style == kStyleTableNone; }
  bool StaysInPlace() const { return style == kStyleNone || style == kStyleTableNone; }
  bool Contains(uint32_t block) const { return block >= start && block <= end; }
  uint32_t Size() const { return start <= end ? end - start + 1 : 0; }
  uint32_t Padding() const { return end - start - length + 1; }

  uint32_t MaxBadOfStyle() const {
    if (style == kStyleNone) return end - start;
    if (style == kStyleTableNone) return end == start ? 0 : end - start - 1;
    return Padding();
  }

  bool HoldsImageBlock(uint32_t logical) const {
    if (style == kStyleTableSkip) return Contains(logical) && end - logical < length;
    return logical <= end && logical >= data_start && logical - data_start < length;
  }

  // Where an image block lies on a device without bad blocks.
  uint32_t Home(uint32_t logical) const {
    return style == kStyleTableSkip ? logical : logical - data_start + start;
  }

  // Where `home` lands when it is pushed down by every bad block from the partition's end on.
  uint32_t Skip_Rev(uint32_t home, BadBlockList bad) const { return bad.GoodDown(end, end - home); }

  // Where an image block lies on a device with these bad blocks; kNoBlock for an unknown style.
  uint32_t Place(uint32_t logical, BadBlockList bad) const {
    if (style == kStyleSkip) return bad.Skip(Home(logical), start);
    if (style == kStyleTableSkip) return Skip_Rev(Home(logical), bad);
    return StaysInPlace() ? Home(logical) : kNoBlock;
  }

  uint32_t start = kUnset;
  uint32_t end = kUnset;         // included
  uint32_t length = 0;           // image blocks
  uint32_t data_start = kUnset;  // the first of them
  uint32_t style = kStyleSkip;
  uint32_t max_bad = 0;
  bool no_padding = false;
};

// Up to sixteen partitions, each with a style of its own. The first pages of the blocks of a table partition
// hold the socket's bad-block table, from which a later power-up can learn the bad blocks.
class BBMgr_MixedStyleMPF : public BadBlockMgr {
 public:
  BBMgr_MixedStyleMPF(const BB_SCHEME_PARAMS& params, uint32_t bb_mark_offset)
      : BadBlockMgr(params, bb_mark_offset) {
    dbgprintf("BBMgr_MixedStyleMPF: construct\n");
  }
  ~BBMgr_MixedStyleMPF() override { dbgprintf("BBMgr_MixedStyleMPF: dtor\n"); }

  void Initialize() override {
    dbgprintf("*******StdNand was built at %s*******************\n", __DATE__ " " __TIME__);
    BadBlockMgr::Initialize();
    m_pPageBuf.Take(m_raw_page_sz_bytes);
    m_pSwapPage.Take(m_raw_page_sz_bytes);
    ReadPartitions();
    PostPartitions();
    SetSelection();
    if (!m_BadBlockInfo_p.TryTake(m_dev_blocks)) Raise(ERR_CHECK_FAILED, "assert failed: m_BadBlockInfo_p");
    for (auto& taken : m_taken) taken.Take(m_dev_blocks);
    m_no_place.Take(m_dev_blocks);
    SetUpTable();
  }

  bool BadBlocksReadNotify() override {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    m_no_place.Fill(0);
    return std::ranges::any_of(kAllDuts,
                               [&](Dut dut) { return CheckPartitionLimits(dut) || ClaimBlocks(dut); });
  }

  uint32_t NumBlocksProgGet() override { return std::min(m_dev_blocks, m_image_blocks); }
  uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }

  // A block in no partition, or pushed off the device, has no place.
  PerDut<uint32_t> BlockNumTranslate(uint32_t logical) override {
    logical = Exchanged(logical).value_or(logical);
    const StyledPartition* const partition = FindPartition(logical);
    if (partition == nullptr) return SameOnAllDuts(kNoBlock);
    if (partition->style > kStyleTableNone) Raise(ERR_BLOCK_MAP);
    return ForEachDut([&](Dut dut) { return partition->Place(logical, BadBlocks(dut)); });
  }

  // The DUTs on which bad blocks have moved the block onto one that another image block takes.
  DutMask DutsWithoutPlace(uint32_t logical) override {
    logical = Exchanged(logical).value_or(logical);
    return logical < m_no_place.size() ? m_no_place[logical] : 0;
  }

  PageData PageDataGet(uint32_t blk, uint32_t page, ImagePageInfo& info) override {
    const std::optional<uint32_t> other = Exchanged(blk);
    PageData data = PageData::Gang(other ? FetchPage(*other, page) : ImagePage(blk, page, info));
    blk = other.value_or(blk);

    const StyledPartition& partition = PartitionOf(blk);
    const uint32_t home = partition.Home(blk);
    for (const Dut dut : kAllDuts) {
      if (partition.StaysInPlace() && BadBlocks(dut).Contains(home)) {
        data.mode = DATA_MODE_SET;
        data.dut[dut] = {};
      } else if (partition.IsTable() && page < m_BBTablepagesPerBlock) {
        data.mode = DATA_MODE_SET;
        data.dut[dut] = ComposeTablePage(dut, data.dut[dut], page, /*is_main=*/home == m_dev_blocks - 1);
      }
    }
    return data;
  }

  bool BBMDisturbBlankCheck() override { return FirstUsed(&StyledPartition::StaysInPlace) != nullptr; }

  // ---- Reading the table back ----

  BBMARK_STYLE_E BB_QueryStyle() override { return m_table != nullptr ? BBMARK_TABLE : BBMARK_DEFAULT; }

  void BB_InitialHandleBBMark() override {
    m_TableReadPage.Fill(0);
    m_BadBlockInfo_p.Fill(0);
  }

  // Bad blocks push a skipping table down, so the rest of its partition may have to be read too.
  uint32_t BB_TableGetNumPages() override {
    if (m_table == nullptr || m_table->style != kStyleTableSkip) return m_BBTablepages;
    return m_BBTablepagesPerBlock * std::min(m_table->Size(), m_dev_blocks);
  }

  bool BB_TableQueryPage(uint32_t i, uint32_t& blk, uint32_t& page) override {
    if (i >= BB_TableGetNumPages() || (i >= m_BBTablepages && HasWholeTable())) return false;
    const uint32_t index = i / m_BBTablepagesPerBlock;
    const uint32_t table_blocks = m_BBTablepages / m_BBTablepagesPerBlock;
    if (m_table->style == kStyleTableNone) {
      blk = m_table->start + index;
    } else {
      blk = index < table_blocks ? m_table->end - table_blocks + 1 + index : m_table->end - index;
    }
    page = i % m_BBTablepagesPerBlock;
    dbgprintf("BBMgr_MixedStyleMPF::BB_TableQueryPage check blk#%d, page#%d(0 based)\n", blk, page);
    return true;
  }

  bool BB_TableAnalyzeResult(uint32_t i, const PerDut<ConstBytes>& pages) override {
    if (i >= BB_TableGetNumPages()) return false;
    for (const Dut dut : kAllDuts) {
      if (IsActive(dut)) ReadTablePage(dut, pages[dut], i % m_BBTablepagesPerBlock);
    }
    return true;
  }

  bool BB_GetBadBlockInfo(BadBlockInfo info) override {
    if (info.empty() || !HasWholeTable()) return false;
    PutBytes(info, 0, m_BadBlockInfo_p);
    return true;
  }

 private:
  static constexpr uint32_t kPartitions = 16;

  // ---- The layout ----

  void ReadPartitions() {
    for (uint32_t index = 0; index < kPartitions; ++index) {
      m_partitions[index] = StyledPartition::Read(index + 1);
    }
    for (const StyledPartition& packed : m_partitions) {
      if (!packed.IsUsed() || !packed.no_padding) continue;
      for (StyledPartition& above : m_partitions) {
        if (above.IsUsed() && above.start > packed.start) above.data_start -= packed.Padding();
      }
    }
  }

  void PostPartitions() const {
    for (uint32_t index = 0; index < kPartitions; ++index) {
      const StyledPartition& partition = m_partitions[index];
      if (!partition.IsUsed()) continue;
      if (partition.end != StyledPartition::kUnset && partition.end > m_dev_blocks) {
        Raise(ERR_GENERAL, kPartitionEndTooHigh);
      }
      Log("Partition#%d: start = 0x%X, end = 0x%X, length = 0x%X, (datafile start = #%d) %s"
          "style = 0x%X, maxBB = #%d [IN BLOCK]\n",
          index, partition.start, partition.end, partition.length, partition.data_start,
          partition.no_padding ? "NO PADDING " : "", partition.style, partition.max_bad);
    }
    Log("style: 0x00, None; 0x01, skip bb; 0x02, BB map skip; 0x03, BB map none; other, not supportted!\n");
  }

  // Blocks outside the partitions leave the selection, and table blocks join it. Finds m_BBMapBlock.
  void SetSelection() {
    m_BBMapBlock = kNoBlock;
    for (uint32_t blk = 0; blk < NumBlocksProgGet(); ++blk) {
      const StyledPartition* const partition = FindPartition(blk);
      if (partition != nullptr && !partition->IsTable()) continue;
      if (partition != nullptr) {
        m_BBMapBlock = blk;
        dbgprintf("Found BBMAP block, setting program flag for block #%d\n", blk);
      }
      SelectBlock(blk, partition != nullptr);
      Host().BlockSelCommit();
    }
  }

  // The first used partition that passes `test`, or null.
  const StyledPartition* FirstUsed(auto test) const {
    const auto found = std::ranges::find_if(
        m_partitions, [&](const StyledPartition& each) { return each.IsUsed() && std::invoke(test, each); });
    return found != m_partitions.end() ? &*found : nullptr;
  }

  const StyledPartition* FindPartition(uint32_t logical) const {
    return FirstUsed([&](const StyledPartition& each) { return each.HoldsImageBlock(logical); });
  }

  const StyledPartition& PartitionOf(uint32_t logical, Where where = Where::current()) const {
    const StyledPartition* const partition = FindPartition(logical);
    if (partition == nullptr) Raise(ERR_BLOCK_MAP, nullptr, where);
    return *partition;
  }

  // ---- The limits; each answers true when the host said stop ----

  static bool FailBadBlockCheck(Dut dut) {
    return !Host().DUTFailReport(AlgorithmTypes::BB_CHECK, DutBit(dut), 0, 1);
  }

  bool CheckPartitionLimits(Dut dut) {
    std::array<uint32_t, kPartitions> counts = {};
    for (const BB_LIST_ENTRY& entry : BadBlocks(dut)) {
      const auto* const owner =
          FirstUsed([&](const StyledPartition& each) { return each.Contains(entry.bad_blk); });
      if (owner != nullptr) ++counts[owner - m_partitions.data()];
    }
    for (uint32_t index = 0; index < kPartitions; ++index) {
      if (counts[index] <= m_partitions[index].max_bad) continue;
      Log("There are too many bad blocks(%d) in partition#%d on DUT%d, only #%d BB allowed\n", counts[index],
          index, dut, m_partitions[index].max_bad);
      if (FailBadBlockCheck(dut)) return true;
    }
    return false;
  }

  // A partition may be allowed more bad blocks than it has spares, or may reach into the next one. The
  // selected image blocks that lie in their home place claim it first; one that bad blocks have moved onto a
  // block that is claimed already has no place. Partitions whose home places meet fail the DUT.
  bool ClaimBlocks(Dut dut) {
    if (!IsActive(dut)) return false;
    HostArray<bool>& taken = m_taken[dut];
    taken.Fill(false);
    for (const bool moved : {false, true}) {
      for (uint32_t blk = 0; blk < NumBlocksProgGet(); ++blk) {
        const StyledPartition* const partition = FindPartition(blk);
        if (partition == nullptr || !IsSelected(blk)) continue;
        const uint32_t phys = partition->Place(blk, BadBlocks(dut));
        if (phys >= m_dev_blocks || (phys != partition->Home(blk)) != moved) continue;
        if (!std::exchange(taken[phys], true)) continue;
        if (moved) {
          m_no_place[blk] |= DutBit(dut);
          continue;
        }
        Log("Two partitions need block#%d on DUT%d\n", phys, dut);
        return FailBadBlockCheck(dut);
      }
    }
    return false;
  }

  // ---- The exchange ----

  // The table is programmed first: the last table block and block 0 take each other's turn, provided that
  // both have one. Nothing for a block that keeps its own.
  std::optional<uint32_t> Exchanged(uint32_t logical) const {
    if (m_BBMapBlock == kNoBlock || (logical != 0 && logical != m_BBMapBlock)) return std::nullopt;
    const HOST_OP_E operation = CurrentOperation();
    if (operation != HOST_OP_PROGRAM && operation != HOST_OP_PROGRAM_VERIFY) return std::nullopt;
    if (FindPartition(0) == nullptr || !IsSelected(0) || !IsSelected(m_BBMapBlock)) return std::nullopt;
    return logical == 0 ? m_BBMapBlock : 0;
  }

  // An image page that need not lie in the chunk.
  Bytes FetchPage(uint32_t blk, uint32_t page) {
    if (!ImageBytesGet(ImageOffset(blk, page), m_pSwapPage)) Raise(ERR_CONFIG, "ImageBufGet Failed");
    return m_pSwapPage;
  }

  // ---- The table ----

  uint32_t BlocksPerTablePage() const { return linux_bbt::kBlocksPerByte * m_mainarea_sz_bytes; }

  void SetUpTable() {
    if (m_dev_width == 16) {
      Log("Warning: Mixed style for 16bit device has not been implemented yet. Only support remapping "
          "function under 16bit mode.\n");
    }
    const uint32_t sectors = m_raw_page_sz_bytes / linux_bbt::kSectorBytes;
    m_BBTablepagesPerBlock = DivideRoundingUp(m_dev_blocks, BlocksPerTablePage());
    m_table = FirstUsed(&StyledPartition::IsTable);
    if (m_table != nullptr) {
      if (sectors * linux_bbt::kBlocksPerSector < std::min(m_dev_blocks, BlocksPerTablePage())) {
        Raise(ERR_GENERAL, linux_bbt::kPageTooSmall);
      }
      m_BBTablepages = m_BBTablepagesPerBlock * std::min({m_table->length, m_table->Size(), m_dev_blocks});
      m_TableReadPage.Take(m_BBTablepagesPerBlock);
    }
    dbgprintf("m_BBTablepagesPerBlock = #%d, m_BBTablepages = #%d\n", m_BBTablepagesPerBlock, m_BBTablepages);

    // The target keeps its mark in byte 1 of the last sector's spare area.
    constexpr uint32_t kMarkMask = 0xFF00;
    const uint32_t mark_location = (sectors - 1) * linux_bbt::kSectorBytes + linux_bbt::kBitmapBytes + 1;
    Log("BB Mark Location = #%d, m_bbmarkmask = 0x%X\n", (mark_location - m_mainarea_size) / m_dev_word_size,
        kMarkMask);
  }

  // The table is laid over the image's page, in the device's byte order.
  ConstBytes ComposeTablePage(Dut dut, ConstBytes image, uint32_t page, bool is_main) {
    const Bytes out = m_pPageBuf.Page(dut);
    PutBytes(out, 0, image);
    BBMgr_SwapEndian(out, 0, {}, 0);
    linux_bbt::ComposePage(out, page * BlocksPerTablePage(), is_main, BadBlocks(dut));
    BBMgr_SwapEndian(out, 0, {}, 0);
    return out;
  }

  void ReadTablePage(Dut dut, ConstBytes bus_words, uint32_t page) {
    const Bytes in = m_pPageBuf.Page(dut);
    BBTable_Flexmemcpy(in, bus_words, 0, 0);
    BBMgr_SwapEndian(in, 0, {}, 0);
    switch (linux_bbt::ReadPage(in, page * BlocksPerTablePage(), dut, m_BadBlockInfo_p)) {
      case linux_bbt::ReadResult::kGood: m_TableReadPage[page] |= DutBit(dut); break;
      case linux_bbt::ReadResult::kNoSignature:
        dbgprintf("BBMgr_MixedStyleMPF::BB_TableAnalyzeResult signature check error\n");
        break;
      case linux_bbt::ReadResult::kDamaged:
        dbgprintf("BBMgr_MixedStyleMPF::BB_TableAnalyzeResult ECC check error\n");
        break;
    }
  }

  bool HasWholeTable() const {
    const DutMask active = ActiveDUTMaskGet();
    return std::ranges::all_of(m_TableReadPage, [&](DutMask duts) { return (active & ~duts) == 0; });
  }

  std::array<StyledPartition, kPartitions> m_partitions = {};
  const StyledPartition* m_table = nullptr;  // the table partition that is read back
  uint32_t m_BBTablepages = 0;               // in all of its table blocks
  uint32_t m_BBTablepagesPerBlock = 0;
  uint32_t m_BBMapBlock = kNoBlock;    // the highest logical block of any table partition
  HeapArray<DutMask> m_TableReadPage;  // for each page of the table, the DUTs that gave all of it
  HostArray<DutMask> m_BadBlockInfo_p;
  PerDut<HostArray<bool>> m_taken;  // of each physical block: whether a selected image block lies there
  HostArray<DutMask> m_no_place;    // of each logical block: the DUTs that have no place for it
  DutPages m_pPageBuf;
  HostArray<uint8_t> m_pSwapPage;
};

}  // namespace

BB_SCHEME(BBMgr_MixedStyleMPF, .id = 0x9C, .name = "Mixed style Multiple Partition",
          .construct = ConstructScheme<BBMgr_MixedStyleMPF>)
