#include <algorithm>

#include "bbm/Scheme.h"
#include "bbm/partition/MultiPartitionSkip.h"

namespace {

// Skips inside up to sixteen partitions of the window through which the target sees the flash: the device
// ends at address 512 MiB there, and its addresses are XORed with that of the boot vector. Settings and image
// count window blocks.
class BBMgr_ZO200_Broadcom : public MultiPartitionSkip {
 public:
  using MultiPartitionSkip::MultiPartitionSkip;
  ~BBMgr_ZO200_Broadcom() override { dbgprintf("BBMgr_ZO200_Broadcom: dtor\n"); }

  void Initialize() override {
    MultiPartitionSkip::Initialize();
    const uint64_t device_bytes = MainBytesPerBlock() * m_dev_blocks;
    m_dwStartOffset = device_bytes <= 128 * kMiB ? 384 * kMiB : device_bytes <= 256 * kMiB ? 256 * kMiB : 0;
    dbgprintf("m_dev_blocks = %d, m_dwStartOffset = 0x%4X\n", m_dev_blocks, m_dwStartOffset);
    for (const PartitionRange& partition : m_partitions) RequireBlocksOnDevice(partition);
  }

 private:
  static constexpr uint32_t kMiB = 1024 * 1024;
  static constexpr uint32_t kBootVector = 0x1FC00000;

  uint64_t MainBytesPerBlock() const { return uint64_t{m_mainarea_sz_bytes} * m_pages_per_block; }

  uint32_t WindowBlock(uint32_t phys) const {
    const uint64_t address = (phys * MainBytesPerBlock() ^ kBootVector) - m_dwStartOffset;
    return static_cast<uint32_t>(address / MainBytesPerBlock());
  }

  uint32_t PhysicalBlock(uint32_t window) const {
    const uint64_t address = (window * MainBytesPerBlock() + m_dwStartOffset) ^ kBootVector;
    return static_cast<uint32_t>(address / MainBytesPerBlock());
  }

  // Only some device sizes fill the window, and only blocks whose size is a power of two survive the XOR.
  void RequireBlocksOnDevice(const PartitionRange& partition) const {
    for (uint32_t blk = partition.start; blk <= std::min(partition.end, m_dev_blocks - 1); ++blk) {
      const uint32_t phys = PhysicalBlock(blk);
      if (phys >= m_dev_blocks || WindowBlock(phys) != blk) {
        Raise(ERR_GENERAL, Format("Partition block %d is remapped to no block of this device.", blk));
      }
    }
  }

  // Taken with the maps, so that the host's memory runs out, if at all, whatever bad blocks the sockets have.
  // Each holds a whole list, as the limits leave it.
  void TakeBuffers() override {
    MultiPartitionSkip::TakeBuffers();
    for (auto& list : m_pRemappedBad) list.Take(uint64_t{std::min(m_max_bad_blocks, m_dev_blocks)} + 1);
  }

  void MapDut(Dut dut, BadBlockList bad) override {
    HostArray<BB_LIST_ENTRY>& remapped = m_pRemappedBad[dut];
    for (uint32_t i = 0; i < bad.Count(); ++i) remapped[i].bad_blk = WindowBlock(bad[i].bad_blk);

    MultiPartitionSkip::MapDut(dut, {remapped.data(), bad.Count()});
    for (uint32_t& blk : m_partitions.Blocks()[dut]) {
      if (blk != kNoBlock) blk = PhysicalBlock(blk);
    }
  }

  PerDut<HostArray<BB_LIST_ENTRY>> m_pRemappedBad;  // each socket's bad blocks as window blocks, in no order
  uint32_t m_dwStartOffset = 0;
};

}  // namespace

BB_SCHEME(BBMgr_ZO200_Broadcom, .id = 0x56, .name = "BroadCom XOR Remapping",
          .construct = ConstructScheme<BBMgr_ZO200_Broadcom>)
