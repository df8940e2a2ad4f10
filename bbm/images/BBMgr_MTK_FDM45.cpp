#include <algorithm>

#include "bbm/Scheme.h"
#include "bbm/images/MappedBlocks.h"
#include "bbm/images/MediaTekScheme.h"

namespace {

// The MediaTek layout for the FDM 4.5 flash layer, with two versions of the spare area. A target that takes
// updates over the air (FOTA) has other tables, and may keep room behind a code partition: from the first
// such partition on, each is placed behind the room of the one before it.
class BBMgr_MTK_FDM45 : public MediaTekScheme {
 public:
  BBMgr_MTK_FDM45(const BB_SCHEME_PARAMS& params, uint32_t bb_mark_offset)
      : MediaTekScheme(params, bb_mark_offset) {
    dbgprintf("BBMgr_MTK_FDM45: ctor\n");
  }
  ~BBMgr_MTK_FDM45() override { dbgprintf("BBMgr_MTK_FDM45: dtor\n"); }

  void Initialize() override {
    MediaTekScheme::Initialize();
    if (HasFota()) FindChain();
    if (!m_chain.empty()) LayOutChain();
  }

 private:
  static constexpr uint32_t kFirstFotaPartition = 2;
  static constexpr uint32_t kWithoutFota = 1 << 0;

  bool HasFota() const { return (m_FeatureSet & kWithoutFota) == 0; }

  // ---- Set-up ----

  void ReadFlags(uint32_t number, Partition& partition) override {
    partition.map_flag = PartitionSetting(number, "MRFlag");
    partition.max_blocks = PartitionSetting(number, "Max blocks");
  }

  void ReadFurtherSettings() override {
    m_Version = SFValueGetPrivate("Version");
    m_FeatureSet = SFValueGetPrivate("Feature set");
  }

  void FindChain() {
    uint32_t end = kFirstFotaPartition;
    while (end < kPartitions && m_partitions[end].code_flag == Partition::kCode) ++end;
    uint32_t first = kFirstFotaPartition;
    while (first < end && !(m_partitions[first].IsUsed() && m_partitions[first].max_blocks != 0)) ++first;
    m_chain = std::span(m_partitions).subspan(first, end - first);
    if (m_chain.empty()) return;

    for (const Partition& earlier : std::span(m_partitions).first(first)) {
      if (earlier.IsUsed()) m_anchor = earlier;
    }
    for (const Partition& later : std::span(m_partitions).subspan(end)) {
      if (later.code_flag == Partition::kFileSystem) break;
      if (later.IsUsed()) {
        Raise(ERR_GENERAL, "A partition behind one with Max blocks must have CodeFlag 0 or 1.");
      }
    }
  }

  // The blocks between the partitions of the chain have no place of their own.
  void LayOutChain() {
    uint32_t end = m_anchor.End();
    for (const Partition& partition : m_chain) {
      if (!partition.IsUsed()) continue;
      if (partition.start < end || partition.End() > m_FS_Start) Raise(ERR_GENERAL, "Partition overlap.");
      SelectBlocks(end, partition.start, false);
      end = partition.End();
    }
    SelectBlocks(end, m_FS_Start, false);
    Host().BlockSelCommit();
  }

  // ---- Power-up ----

  void MapCodeArea(Dut dut) override {
    if (m_chain.empty()) return MediaTekScheme::MapCodeArea(dut);
    uint32_t next = MapOntoGoodBlocks(m_pBlkMap[dut], 0, m_chain.front().start, BadBlocks(dut), 0);
    const Partition* previous = &m_anchor;
    for (const Partition& partition : m_chain) {
      if (!partition.IsUsed()) continue;
      const uint32_t from = RoomEnd(dut, *previous).value_or(next);
      next = MapOntoGoodBlocks(m_pBlkMap[dut], partition.start, partition.End(), BadBlocks(dut), from);
      previous = &partition;
    }
  }

  // The physical block after the last that a partition may use; an empty one may have none.
  std::optional<uint32_t> RoomEnd(Dut dut, const Partition& partition) const {
    const bool has_room = partition.max_blocks != 0;
    const uint32_t from = PlaceOf(dut, has_room ? partition.start : partition.End() - 1);
    if (from == kNoBlock) return std::nullopt;
    return from + std::min(has_room ? partition.max_blocks : 1, kNoBlock - from);
  }

  bool IsPastItsRoom(Dut dut, uint32_t logical) const override {
    const auto past_room = [&](const Partition& partition) {
      const bool holds = partition.IsUsed() && logical >= partition.start && logical < partition.End();
      return holds && partition.max_blocks != 0 &&
             PlaceOf(dut, logical) >= RoomEnd(dut, partition).value_or(kNoBlock);
    };
    return !m_chain.empty() && (past_room(m_anchor) || std::ranges::any_of(m_chain, past_room));
  }

  // ---- Pages ----

  void FinishSpare(const MediaTekPage& page) const override {
    m_Version == 2 ? SetSpareAreaValues_Ver2(page) : SetSpareAreaValues(page);
  }

  std::optional<PageData> TablePage(uint32_t page, ConstBytes image) override {
    if (!HasFota()) {
      if (page != m_pages_per_block - 1) return std::nullopt;
      return PartitionTable(image, kTablePartition);
    }
    switch (page) {
      case 0:  // its spare area stays as it is
        return m_pPageBuf.ServePatched(
            image, [](Bytes out, Dut) { PutText(out, 0, "MTK_FOTA_SUPER_BLOCK_HEADER_V01"); });
      case 1: return Patched(image, [this](Bytes out, Dut dut) { PutLocationTable(out, dut); });
      case 2: return PartitionTable(image, kFirstFotaPartition);
      default: return std::nullopt;
    }
  }

  //    8  10 records  from partition `first` on; a reserved partition is marked "RESB"
  //   88  u32 LE      code partitions - `first`
  PageData PartitionTable(ConstBytes image, uint32_t first) {
    return Patched(image, [&](Bytes out, Dut dut) {
      PutPartitionRecords(out, dut, first);
      for (uint32_t i = 0; i < kRecords; ++i) {
        if (m_partitions[first + i].map_flag == Partition::kReserved) PutText(out, RecordMarkAt(i), "RESB");
      }
      PutLe32(out, kRecordCountAt, m_Codepart_num - first);
    });
  }

  //     4  u32 LE      code partitions - 2
  //     8  10 records  from the third partition on; zeros unless it is a code partition
  //                    0  u32 LE  its first physical block
  //                    4  u32 LE  its last
  //                    8  u32 LE  the last of its room
  //   128  16 bytes    0xFF
  //   144  4 records, then zeros
  //   268  u32 LE      sum of the words before it
  void PutLocationTable(Bytes page, Dut dut) const {
    constexpr uint32_t kRecordsAt = 8, kRecordBytes = 12, kHoleAt = 128, kHoleBytes = 16, kSumAt = 268;
    PutLe32(page, 4, m_Codepart_num - kFirstFotaPartition);
    Fill(Slice(page, kRecordsAt, kSumAt - kRecordsAt), 0x00);
    Fill(Slice(page, kHoleAt, kHoleBytes), kErased);
    for (uint32_t k = kFirstFotaPartition, at = kRecordsAt; k < kPartitions; ++k, at += kRecordBytes) {
      if (at == kHoleAt) at += kHoleBytes;
      if (!IsCodePartition(k)) continue;
      const Partition& code = m_partitions[k];
      const uint32_t first = PlaceOf(dut, code.start);
      const uint32_t last = PlaceOf(dut, code.End() - 1);
      PutLe32(page, at, first);
      PutLe32(page, at + 4, last);
      PutLe32(page, at + 8, code.max_blocks != 0 ? first + code.max_blocks - 1 : last);
    }
    uint32_t sum = 0;
    for (uint32_t at = 0; at < kSumAt; at += sizeof(sum)) sum += GetLe32(page, at);
    PutLe32(page, kSumAt, sum);
  }

  uint32_t m_Version = 0;
  uint32_t m_FeatureSet = 0;
  std::span<const Partition> m_chain;  // the partitions that are placed one by one
  Partition m_anchor;                  // the last used one in front of them, if any
};

}  // namespace

BB_SCHEME(BBMgr_MTK_FDM45, .id = 0x9D, .name = "MTK NAND FDM 4.5",
          .construct = ConstructScheme<BBMgr_MTK_FDM45>)
