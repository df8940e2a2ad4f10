#pragma once

#include <cstdint>
#include <span>

#include "bbm/partition/AreaTable.h"
#include "bbm/skip/BBMgr_Skip.h"

// Skips inside built-in partitions that have no padding, so each bad block leaves one of its partition's last
// logical blocks without room. Such a block translates to the partition's last block, but is not written on
// that socket. If it is selected and has data the socket is failed, whatever the host answers.
class ClampedAreaSkip : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BBMgr_Skip;
  using BBMgr_Skip::BlockNumTranslate;

  void Initialize() override;
  // Raises ERR_CHECK_FAILED when a partition reaches past the device.
  bool BadBlocksReadNotify() override;
  PerDut<uint32_t> BlockNumTranslate(uint32_t logical) override;
  uint32_t NumBlocksProgGet() override { return m_dev_blocks; }
  PageData PageDataGet(uint32_t blk, uint32_t page, ImagePageInfo& info) override;
  bool BBMDisturbBlankCheck() override;

 protected:
  // The first block of each partition. The last one ends with the device.
  virtual std::span<const uint32_t> PartitionStarts() const = 0;

 private:
  bool LosesData(const Area& partition, Dut dut);

  AreaTable m_partitions;
};
