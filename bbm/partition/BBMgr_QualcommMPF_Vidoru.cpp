#include <algorithm>

#include "bbm/Scheme.h"
#include "bbm/partition/MultiPartitionSkip.h"

namespace {

// Skips inside up to sixteen partitions, but for the seventh, which a flash translation layer manages. There
// every block stays in its place, and a bad one's data goes to a block that the image leaves blank.
class BBMgr_QualcommMPF_VidoruFTL : public MultiPartitionSkip {
 public:
  using MultiPartitionSkip::MultiPartitionSkip;
  ~BBMgr_QualcommMPF_VidoruFTL() override { dbgprintf("BBMgr_QualcommMPF_VidoruFTL: dtor\n"); }

  void Initialize() override {
    MultiPartitionSkip::Initialize();
    ListReservedBlocks();
  }

 private:
  static constexpr uint32_t kFtlPartition = 6;

  MarkTable MakeMarkTable() override { return MarksFromSettings(m_dev_word_size, m_mainarea_sz_bytes); }
  // The other partitions speak as those of the plain scheme; the seventh as its translation layer does.
  const char* SocketLabel(uint32_t index) const override { return index == kFtlPartition ? "DUT" : "SKT "; }

  // The partition's unselected blocks, all but its very last.
  void ListReservedBlocks() {
    const PartitionRange& ftl = m_partitions[kFtlPartition];
    const uint32_t end = std::min(ftl.end, m_dev_blocks);
    uint32_t count = 0;
    for (uint32_t blk = ftl.start; blk < end; ++blk) count += !IsSelected(blk);

    m_stFtlReservedMap.Take(count, kNoBlock, "can not allocated m_stFtlReservedMap");
    for (uint32_t blk = ftl.start, next = 0; next < count; ++blk) {
      if (!IsSelected(blk)) m_stFtlReservedMap[next++] = blk;
    }
  }

  void MapPartition(Dut dut, uint32_t index, BadBlockList bad) override {
    if (index != kFtlPartition) return MultiPartitionSkip::MapPartition(dut, index, bad);

    const PartitionRange& ftl = m_partitions[index];
    if (ftl.CountOf(bad) > m_stFtlReservedMap.size()) {
      FailDut(dut, 1, "Not enough reserved blocks with FTL in partition %d on DUT%d \n", index,
              SocketOf(dut));
    }
    PrintFreeBlocks(dut, bad);

    m_FtlNextFree = 0;
    for (uint32_t blk = ftl.start; blk <= ftl.end; ++blk) {
      uint32_t phys = blk;
      if (bad.Contains(blk)) phys = ftl.HoldsImageBlock(blk) && IsSelected(blk) ? Replace(dut, bad) : blk + 1;
      m_partitions.Blocks()[dut][blk] = phys;
      dbgprintf("m_dwBlockMap[Skt%d][%d] = %d\n", dut, blk, phys);
    }
  }

  void PrintFreeBlocks(Dut dut, BadBlockList bad) const {
    uint32_t number = 0;
    for (const uint32_t blk : m_stFtlReservedMap) {
      if (!bad.Contains(blk)) dbgprintf("SKT = %d, nCntForReserved[%d] = %d\n", dut, number++, blk);
    }
  }

  // The stand-in for a bad block; fails the socket when the partition has none left.
  uint32_t Replace(Dut dut, BadBlockList bad) {
    const uint32_t blk = findFreeBlock(bad);
    if (blk == kNoBlock) {
      FailDut(dut, 1, "Not enough free blocks with FTL in partition %d on DUT%d \n", kFtlPartition,
              SocketOf(dut));
    } else if (blk >= m_partitions.IntruderStart(m_partitions[kFtlPartition])) {
      FailForLackOfBlocks(dut, kFtlPartition);
    }
    return blk;
  }

  // Hands out the next good reserved block, or kNoBlock.
  uint32_t findFreeBlock(BadBlockList bad) {
    while (m_FtlNextFree < m_stFtlReservedMap.size()) {
      const uint32_t blk = m_stFtlReservedMap[m_FtlNextFree++];
      if (!bad.Contains(blk)) return blk;
    }
    return kNoBlock;
  }

  HostArray<uint32_t> m_stFtlReservedMap;
  uint32_t m_FtlNextFree = 0;
};

}  // namespace

BB_SCHEME(BBMgr_QualcommMPF_Vidoru, .id = 0x93, .name = "Qualcomm Multiple Partition style",
          .construct = ConstructScheme<BBMgr_QualcommMPF_VidoruFTL>)
