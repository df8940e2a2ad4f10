#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"
#include "bbm/partition/PartitionMap.h"

// Skips bad blocks inside each of the partitions that the job's settings describe, so that every partition
// starts where the target expects it. A socket on which a partition's image does not fit is failed, whatever
// the host answers. `Base` is BBMgr_Skip or a scheme derived from it.
template <class Base>
class PartitionSkip : public Base {
 public:
  using Base::Base;

  void Initialize() override {
    Base::Initialize();
    ReadPartitions();
    SetSelection();
    // A repeated call keeps these, and does not read the mark settings again.
    if (m_partitions.Blocks().size() == 0) TakeBuffers();
    if (GetSpecialBBmark().empty()) m_pSpecialBBmark = MakeMarkTable();
  }

  bool BadBlocksReadNotify() override {
    if (Base::BadBlocksReadNotify()) return true;
    MapBlocks();
    return false;
  }

  using Base::BlockNumTranslate;
  PerDut<uint32_t> BlockNumTranslate(uint32_t logical) override {
    return m_partitions.Blocks().Translate(logical);
  }
  uint32_t NumBlocksProgGet() override { return this->m_dev_blocks; }
  MarkCodes GetSpecialBBmark() override { return m_pSpecialBBmark.Codes(); }

 protected:
  // ---- The steps of Initialize ----

  // Fills m_partitions from the settings.
  virtual void ReadPartitions() = 0;
  // Refuses a layout that cannot be programmed, and tells the host which blocks are to be.
  virtual void SetSelection() = 0;
  virtual void TakeBuffers() { m_partitions.Blocks().Take(this->m_dev_blocks); }
  // An empty table leaves the bad-block mark to StdNand.
  virtual MarkTable MakeMarkTable() { return {}; }

  void RequireEndOnDevice(const PartitionRange& partition) const {
    if (partition.end != kNoBlock && partition.end >= this->m_dev_blocks) {
      Raise(ERR_GENERAL, kPartitionEndTooHigh);
    }
  }

  // ---- The steps of a power-up ----

  void MapBlocks() {
    m_partitions.Blocks().Clear();
    for (const Dut dut : kAllDuts) MapDut(dut, this->BadBlocks(dut));
  }

  virtual void MapDut(Dut dut, BadBlockList bad) {
    for (uint32_t index = 0; index < m_partitions.size(); ++index) {
      if (!m_partitions[index].IsUsed()) continue;
      // Of all ends beyond the device, only that of an unused partition has come this far.
      if (m_partitions[index].end == kNoBlock) Raise(ERR_CHECK_FAILED, "assert failed: endPart<m_dev_blocks");
      MapPartition(dut, index, bad);
    }
  }

  virtual void MapPartition(Dut dut, uint32_t index, BadBlockList bad) {
    const PartitionRange& partition = m_partitions[index];
    if (CountBadBlocks(dut, index, bad) > partition.Size() - partition.length ||
        m_partitions.PushesIntoIntruder(partition, bad)) {
      FailForLackOfBlocks(dut, index);
    }
    m_partitions.MapSkipping(dut, partition, bad);
  }

  // The bad blocks that the partition's spares must make up for.
  virtual uint32_t CountBadBlocks(Dut, uint32_t index, BadBlockList bad) {
    return m_partitions[index].CountOf(bad);
  }

  void FailForLackOfBlocks(Dut dut, uint32_t index) const {
    Base::FailDut(dut, 1, "Not enough blocks in partition %d on %s%d \n", index, SocketLabel(index),
                  SocketOf(dut));
  }
  // What the line names the socket by, for the partition with this index.
  virtual const char* SocketLabel(uint32_t /*index*/) const { return "DUT"; }

  PartitionMap m_partitions;

 private:
  MarkTable m_pSpecialBBmark;
};
