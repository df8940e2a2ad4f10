#include <algorithm>
#include <array>

#include "bbm/DeviceChecks.h"
#include "bbm/Scheme.h"
#include "bbm/ecc/Hamming.h"
#include "bbm/xsr/XsrScheme.h"

namespace xsr {
namespace {

// In bytes of main area.
constexpr std::array<uint32_t, 3> kPartitionStarts = {128 << 10, 32 << 20, 64 << 20};
constexpr uint32_t kPartitionId = 8;
constexpr uint32_t kPartitionAttribute = 1;

// The two PCB sectors have changed places.
constexpr PageRule kSmallPages[] = {
    {0, {0, 1}, Whole(kLockPCHD)},  //
    {0, From(4), Whole(kUBMP)},     //
    {2, {0, 1}, Whole(kULockPCH)},  //
    {2, {2, 3}, Whole(kParti)},     //
    {2, From(4), Whole(kLBMP)},
};

constexpr Design kDesign = {
    .special = kGbbm2Blocks,
    .plans = {kSmallPages, kSmallPages, kPiaLargePages, kPiaLargePages},
};

// A partition without a locked area. Its reservoir has 20 blocks in 1024, rounded, and the special blocks.
Reservoir PartitionOf(uint32_t start, uint32_t end) {
  if (end < start + kDesign.special.Count()) {
    Raise(ERR_CONFIG, "The device is too small for three partitions");
  }
  Reservoir partition;
  partition.m_special = kDesign.special;
  partition.m_usUBAStartNo = partition.m_first_replaced_blk = partition.m_UnlockedAreaStartBlk = start;
  partition.m_usRBABlkAmount = (5 * (end - start) + 128) / 256 + kDesign.special.Count();
  partition.m_usRBAStartNo = end - partition.m_usRBABlkAmount;
  return partition;
}

// Three fixed partitions, each with a reservoir at its end, behind a boot area that skips bad blocks. Logical
// blocks have the numbers of physical ones; the first three of a reservoir stand for its special blocks, and
// the rest of it, which the replacements take, has no place for the image.
class BBMgrXSR131 : public XsrScheme {
 public:
  BBMgrXSR131(const BB_SCHEME_PARAMS& params, uint32_t mark) : XsrScheme(params, mark, kDesign) {}
  ~BBMgrXSR131() override { dbgprintf("BBMgrXSR131: dtor\n"); }

  void Initialize() override {
    XsrScheme::Initialize();
    TakeBuffers(kPartitions);
    uint32_t reserved = 0;
    for (uint32_t j = 0; j < kPartitions; ++j) {
      const Reservoir& partition = m_partitions[j] = PartitionOf(StartOf(j), StartOf(j + 1));
      SelectBlocks(partition.m_usRBAStartNo, SpecialBlocksEnd(partition), true);
      SelectBlocks(SpecialBlocksEnd(partition), partition.End(), false);
      Host().BlockSelCommit();
      reserved += partition.m_usRBABlkAmount;
    }
    m_max_bad_blocks = std::min(m_max_bad_blocks, reserved);
    RequireImageFitsDevice(m_image_blocks, m_dev_blocks);
  }

  // Block 0 counts as good whatever its mark says, and the event log is given no count.
  int ReportBadBlock(DutMask duts, uint32_t blk) override {
    const int result = XsrScheme::ReportBadBlock(blk != 0 ? duts : 0, blk);
    m_bad_blk_found = {};
    return result;
  }

  bool BadBlocksReadNotify() override {
    return XsrScheme::BadBlocksReadNotify() || CalculateReplacementBlks();
  }

  uint32_t NumBlocksProgGet() override { return SpecialBlocksEnd(m_partitions.back()); }
  uint32_t NumBlocksReadGet() override { return m_partitions.back().m_usRBAStartNo; }

  PerDut<uint32_t> BlockNumTranslate(uint32_t logical) override {
    RequirePage(logical);
    const Reservoir& partition = m_partitions[PartitionAt(logical)];
    return ForEachDut([&](Dut dut) {
      const BadBlockList bad = BadBlocks(dut);
      if (logical < BootBlocks()) return bad.Skip(logical);
      if (!partition.IsInRba(logical)) return bad.Replacement(logical);
      if (!IsSpecialBlock(partition, logical)) return kNoBlock;
      return partition.SpecialBlock(bad, logical - partition.m_usRBAStartNo);
    });
  }

  // A boot block that bad blocks push into partition 0 lies where one of its blocks does.
  DutMask DutsWithoutPlace(uint32_t logical) override {
    if (logical >= BootBlocks()) return 0;
    return DutsWhere([&](Dut dut) { return BadBlocks(dut).Skip(logical) >= BootBlocks(); });
  }

  PageData PageDataGet(uint32_t blk, uint32_t page, ImagePageInfo& info) override {
    RequirePage(blk, page);
    const uint32_t j = PartitionAt(blk);
    const Reservoir& partition = m_partitions[j];
    if (!IsSpecialBlock(partition, blk)) return XsrScheme::PageDataGet(blk, page, info);
    return SpecialPage(blk - partition.m_usRBAStartNo, blk, page, info, j);
  }

 private:
  static constexpr uint32_t kPartitions = kPartitionStarts.size();

  uint32_t StartOf(uint32_t j) const {
    return j < kPartitions ? kPartitionStarts[j] / (m_mainarea_sz_bytes * m_pages_per_block) : m_dev_blocks;
  }
  uint32_t BootBlocks() const { return m_partitions.front().m_usUBAStartNo; }

  // The boot area counts as part of partition 0.
  uint32_t PartitionAt(uint32_t blk) const {
    uint32_t j = 0;
    while (blk >= m_partitions[j].End()) ++j;
    return j;
  }

  static uint32_t SpecialBlocksEnd(const Reservoir& partition) {
    return partition.m_usRBAStartNo + kDesign.special.Count();
  }

  static bool IsSpecialBlock(const Reservoir& partition, uint32_t blk) {
    return partition.IsInRba(blk) && blk < SpecialBlocksEnd(partition);
  }

  bool CalculateReplacementBlks() {
    bool stop = false;
    for (const Dut dut : kAllDuts) {
      for (uint32_t j = 0; j < kPartitions; ++j) stop |= PreparePartition(dut, j);
    }
    return stop;
  }

  // The lists are cut to all reservoirs together, so a single one can still be too small.
  bool PreparePartition(Dut dut, uint32_t j) {
    const Reservoir& partition = m_partitions[j];
    const BadBlockList bad = BadBlocks(dut);
    if (!partition.CalculateReplacementBlks(bad)) {
      return FailDut(dut, 1, "RBA table overflow in partition %d on DUT%d \n", j, dut + 1);
    }

    const SectorSet sectors = BlankSectors(dut, j);
    const BlockRange user = partition.UnlockedArea();
    const uint32_t entries = bad.CountIn(user.first, user.end);
    if (entries > kMapEntriesPerSector) return FailMapTableTooSmall(dut, entries);

    const Partition record = {kPartitionId, kPartitionAttribute, user.first, user.end - user.first};
    sectors.PutPartitions(kParti, {&record, 1});
    sectors.PutPcb(kULockPCH, partition.UnlockedPcbBlock(bad, 1));
    sectors.PutPcb(kLockPCHD, partition.LockedPcbBlock(bad, 0));
    sectors.PutMaps(partition, bad);
    PutSpares(sectors, partition);
    ExchangeForBus(sectors);
    return false;
  }

  // Pages without a form are refused only when one of them is asked for.
  void PutSpares(const SectorSet& sectors, const Reservoir& partition) const {
    if (m_page_size == kSmallPageWords) {
      const PageAddresses usual = AddressesOf(partition);
      sectors.PutAddressedSpares({.unlocked_pcb = usual.locked_pcb - m_pages_per_block,
                                  .locked_pcb = usual.unlocked_pcb,
                                  .unlocked_map = usual.unlocked_map});
    } else {
      sectors.PutFlags();
      sectors.PutCodes(EccGen_S);
      sectors.RepeatMapSpares();
    }
  }

  std::array<Reservoir, kPartitions> m_partitions;
};

}  // namespace
}  // namespace xsr

BB_SCHEME(BBMgr_XSR131_partitions, .id = 0x4B, .name = "Samsung GBBM2 with 3 partition",
          .construct = ConstructScheme<xsr::BBMgrXSR131>)
