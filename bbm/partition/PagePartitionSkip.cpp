#include "bbm/partition/PagePartitionSkip.h"

void PagePartitionSkip::ReadPartitions() {
  const uint32_t count = SFValueGetPrivate("SMP Partition Number");
  if (count > MaxPartitions()) {
    Raise(ERR_GENERAL, Format("SMP Partition Number exceeds %d.", MaxPartitions()));
  }
  m_partitions.Resize(count);
  for (uint32_t index = 0; index < count; ++index) {
    const PartitionRange& partition = m_partitions[index] =
        PartitionRange::Read("SMP", index + 1, m_pages_per_block);
    if (partition.end >= m_dev_blocks) Raise(ERR_GENERAL, kPartitionEndTooHigh);
  }
}

void PagePartitionSkip::SetSelection() {
  for (const PartitionRange& partition : m_partitions) {
    partition.RequireRoomForImage(m_dev_blocks);
    m_partitions.DeselectAllButImage(partition.ImageEnd(), partition.end + 1);
  }
  Host().BlockSelCommit();
}
