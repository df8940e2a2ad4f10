#include "bbm/partition/MultiPartitionSkip.h"

#include <algorithm>

void MultiPartitionSkip::ReadPartitions() {
  m_partitions.Resize(kPartitions);
  for (uint32_t index = 0; index < kPartitions; ++index) {
    m_partitions[index] = ReadPartition(index + 1);
    RequireEndOnDevice(m_partitions[index]);
  }
}

void MultiPartitionSkip::RequireAscendingLayout() {
  uint32_t free_from = 0;  // an unused partition leaves nothing free
  for (const PartitionRange& partition : m_partitions) {
    if (partition.IsUsed()) partition.RequireRoomForImage(m_dev_blocks);
    if (partition.start < free_from) {
      Raise(ERR_GENERAL, "Partitions must be numbered without holes and lie in ascending order.");
    }
    free_from = partition.IsUsed() ? partition.ImageEnd() : kNoBlock;
  }
}

void MultiPartitionSkip::SetSelection() {
  RequireAscendingLayout();
  // One run of changes for the gap in front of each partition; the topmost takes in the device's tail.
  uint32_t end = m_dev_blocks;
  for (uint32_t index = kPartitions; index-- > 0;) {
    const uint32_t first = index == 0 ? 0 : std::min(m_partitions[index - 1].start, end);
    m_partitions.DeselectAllButImage(first, end);
    CommitSelection();
    end = first;
  }
}

void AnyOrderPartitionSkip::SetSelection() {
  SelectBlocks(0, m_dev_blocks, false);
  for (const PartitionRange& partition : m_partitions) {
    if (!partition.IsUsed()) continue;
    if (partition.start > m_dev_blocks) Raise(ERR_GENERAL, kPartitionStartInvalid);
    if (partition.start > partition.end) Raise(ERR_GENERAL, kPartitionLengthInvalid);
    partition.RequireRoomForImage(m_dev_blocks);
    SelectBlocks(partition.start, partition.ImageEnd(), true);
  }
}
