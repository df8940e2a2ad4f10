#include <algorithm>

#include "bbm/Scheme.h"
#include "bbm/partition/AreaSkip.h"

namespace {

// A boot partition and two data partitions. The settings say where in the image the data of each ends; the
// rest of it is neither programmed nor erased. Blocks behind the third partition are skipped on as its own.
class BBMgr_Devovov_Skip : public AreaSkip {
 public:
  using AreaSkip::AreaSkip;
  ~BBMgr_Devovov_Skip() override { dbgprintf("BBMgr_Devovov_Skip: dtor\n"); }

  void Initialize() override {
    m_partitions = {
        ReadPartition(0, m_PartLimit[0], m_sBootDMSSSize, "Too many bytes in Boot and DMSS Code"),
        ReadPartition(m_PartLimit[0], m_PartLimit[1], m_sData1Size, "Data 1 Size too large"),
        ReadPartition(m_PartLimit[1], m_PartLimit[2], m_sData2Size, "Data 2 Size too large"),
    };
    if (m_dev_blocks < m_PartLimit[2]) {
      Raise(ERR_GENERAL, Format("This scheme needs a device of at least %d blocks", m_PartLimit[2]));
    }
    for (const Area& partition : m_partitions) {
      partition.DeselectPadding(BLOCK_LIST_PROGRAM);
      partition.DeselectPadding(BLOCK_LIST_ERASE);
    }
    AreaSkip::Initialize();
  }

  uint32_t NumBlocksProgGet() override { return std::min(m_image_blocks, m_dev_blocks - m_max_bad_blocks); }

  bool BadBlocksReadNotify() override {
    if (AreaSkip::BadBlocksReadNotify()) return true;
    for (const Area& partition : m_partitions) {
      for (uint32_t block = partition.padding; block < partition.end; ++block) {
        SelectBlock(block, TakesImageBlock(partition, block), BLOCK_LIST_ERASE);
      }
    }
    return false;
  }

  // The tail of a partition has no logical blocks of its own, and one that the bad blocks push into the next
  // partition has no place. Only the last partition skips on to the device's end.
  PerDut<uint32_t> BlockNumTranslate(uint32_t logical) override {
    const Area& partition = m_partitions.Of(logical);
    if (IsLast(partition)) {
      return ForEachDut([&](Dut dut) { return partition.Place(logical, BadBlocks(dut)); });
    }
    if (partition.IsPadding(logical)) return SameOnAllDuts(kNoBlock);
    return PlaceInside(partition, logical);
  }

 private:
  static constexpr char m_sBootDMSSSize[] = "Devovov: Boot and DMSS Size (in bytes)";
  static constexpr char m_sData1Size[] = "Devovov: Data 1 Size (in bytes)";
  static constexpr char m_sData2Size[] = "Devovov: Data 2 Size (in bytes)";
  static constexpr uint32_t m_PartLimit[] = {1280, 3200, 3840};
  static constexpr uint32_t kSettingBlockBytes = 32 * 528;  // whatever the device's blocks hold

  static Area ReadPartition(uint32_t first, uint32_t end, const char* setting, const char* too_large) {
    const uint32_t image_end = SettingOr(setting, 0) / kSettingBlockBytes + 1;
    if (image_end > end) Raise(ERR_GENERAL, too_large);
    return {first, std::max(image_end, first), end};
  }

  static bool IsLast(const Area& partition) { return partition.end == m_PartLimit[2]; }

  // Whether bad blocks push an image block onto this physical one on some socket.
  bool TakesImageBlock(const Area& partition, uint32_t block) {
    return std::ranges::any_of(kAllDuts, [&](Dut dut) {
      const BadBlockList bad = BadBlocks(dut);
      const uint32_t logical = block - bad.CountIn(partition.first, block);
      return logical < partition.padding && !bad.Contains(block) && IsActive(dut);
    });
  }

  AreaTable m_partitions;
};

}  // namespace

BB_SCHEME(BBMgr_Devovov_Skip, .id = 0x13, .name = "Devovov Bad Block Management",
          .construct = ConstructScheme<BBMgr_Devovov_Skip>)
