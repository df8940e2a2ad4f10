#pragma once

#include <cstdint>
#include <span>

#include "bbm/partition/AreaTable.h"
#include "bbm/skip/BBMgr_Skip.h"

// Skips inside built-in partitions that have no padding, so each bad block leaves one of its partition's last
// logical blocks without a place on that socket. Such a block is clamped onto the partition's last block,
// which is where a read takes it from.
class ClampedAreaSkip : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BBMgr_Skip;
  using BBMgr_Skip::BlockNumTranslate;

  void Initialize() override;
  // Raises ERR_CHECK_FAILED when a partition reaches past the device.
  bool BadBlocksReadNotify() override;
  PerDut<uint32_t> BlockNumTranslate(uint32_t logical) override;
  DutMask DutsWithoutPlace(uint32_t logical) override;
  uint32_t NumBlocksProgGet() override { return m_dev_blocks; }

 protected:
  // The first block of each partition. The last one ends with the device.
  virtual std::span<const uint32_t> PartitionStarts() const = 0;

 private:
  AreaTable m_partitions;
};
