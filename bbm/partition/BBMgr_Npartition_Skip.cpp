#include <algorithm>

#include "bbm/Scheme.h"
#include "bbm/partition/AreaSkip.h"

namespace {

// Seven partitions without padding, which leave out the image's first block and the device's last. Each bad
// block leaves one of its partition's last logical blocks without a place on that socket.
class BBMgr_Npartition_Skip : public AreaSkip {
 public:
  using AreaSkip::AreaSkip;

  void Initialize() override {
    AreaSkip::Initialize();
    m_fetched_page.Take(m_page_sz_bytes);
  }

  uint32_t NumBlocksProgGet() override { return m_dev_blocks - 1; }

  bool BadBlocksReadNotify() override {
    if (AreaSkip::BadBlocksReadNotify()) return true;
    bool stop = false;
    for (const Dut dut : kAllDuts) stop |= CheckBlock0(dut);
    return stop;
  }

  PerDut<uint32_t> BlockNumTranslate(uint32_t logical) override {
    const PerDut<uint32_t> phys = PlaceInside(OnDevice(m_partitions.Of(logical)), logical);
    for (const Dut dut : kAllDuts) {
      if (phys[dut] != kNoBlock || !IsActive(dut)) continue;
      Log("bad block %d in padding sector is called%d", dut + 1, logical);
    }
    return phys;
  }

  PageData PageDataGet(uint32_t blk, uint32_t page, ImagePageInfo& info) override {
    const uint32_t source = ImageBlockOf(blk);
    if (source - info.firstBlock < info.numBlocks) return AreaSkip::PageDataGet(source, page, info);

    // The data of a chunk's last block lies in the next chunk.
    if (source >= m_image_blocks) Raise(ERR_BLOCK_MAP);
    if (!ImageBytesGet(ImageOffset(source, page), m_fetched_page)) Raise(ERR_CONFIG, "ImageBufGet Failed");
    return PageData::Gang(m_fetched_page);
  }

 private:
  static constexpr uint32_t m_PartStart[] = {0, 16, 64, 112, 160, 1696, 1728};

  static uint32_t ImageBlockOf(uint32_t logical) { return logical + 1; }

  Area OnDevice(Area partition) const {
    partition.end = std::min(partition.end, m_dev_blocks);
    return partition;
  }

  const AreaTable m_partitions = AreaTable::Adjoining(m_PartStart, m_dev_blocks - 1);
  HostArray<uint8_t> m_fetched_page;
};

}  // namespace

BB_SCHEME(BBMgr_Npartition_Skip, .id = 0x1E, .name = "N partition skip",
          .construct = ConstructScheme<BBMgr_Npartition_Skip>)
