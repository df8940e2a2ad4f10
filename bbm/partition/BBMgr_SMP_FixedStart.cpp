#include <array>

#include "bbm/Scheme.h"
#include "bbm/partition/MultiPartitionSkip.h"

namespace {

// Skips inside up to sixteen partitions. A fixed partition takes no bad block at all, and unless the job
// waives it, no partition may start with one.
class BBMgr_SMP_Fixed : public MultiPartitionSkip {
 public:
  using MultiPartitionSkip::MultiPartitionSkip;
  ~BBMgr_SMP_Fixed() override { dbgprintf("BBMgr_SMP_Fixed: dtor\n"); }

  bool HasSpecialBBmark() override { return HasSmallPages(); }

 private:
  PartitionRange ReadPartition(uint32_t number) override {
    const PartitionRange partition = PartitionRange::Read("SMP", number);
    m_PartFixed[number - 1] = SFValueGetPrivate(PartitionSettingName("SMP", number, "Fixed")) == 1;
    return partition;
  }

  void ReadPartitions() override {
    MultiPartitionSkip::ReadPartitions();
    m_bFixStart = SFValueGetPrivate("Fix Partition Start Block");
    dbgprintf("m_bFixStart = %d", m_bFixStart);
  }

  MarkTable MakeMarkTable() override { return SmallPageMarks(m_dev_word_size); }

  // A bad block that fails the socket by itself is not counted against the spares as well.
  uint32_t CountBadBlocks(Dut dut, uint32_t index, BadBlockList bad) override {
    const PartitionRange& partition = m_partitions[index];
    uint32_t count = 0;
    for (const BB_LIST_ENTRY& entry : bad) {
      if (!partition.Contains(entry.bad_blk)) continue;
      if (m_bFixStart == 0 && entry.bad_blk == partition.start) {
        FailDut(dut, 1, "Partition Start Block %d is bad on DUT%d \n", index, SocketOf(dut));
      } else if (m_PartFixed[index]) {
        FailDut(dut, 1, "Fixed Partition %d has bad on DUT%d \n", index, SocketOf(dut));
      } else {
        ++count;
      }
    }
    return count;
  }

  std::array<bool, kPartitions> m_PartFixed = {};
  uint32_t m_bFixStart = 0;  // despite the name, 0 is what demands good start blocks
};

}  // namespace

BB_SCHEME(BBMgr_SMP_FixedStart, .id = 0x75, .name = "Skip Partitions with FixStartBlk",
          .construct = ConstructScheme<BBMgr_SMP_Fixed>)
