#include <algorithm>

#include "bbm/DroppedBlocks.h"
#include "bbm/Scheme.h"
#include "bbm/partition/AreaSkip.h"

namespace {

// Seven partitions without padding, which leave out the image's first block and the device's last. Each bad
// block leaves one of its partition's last logical blocks without room: a blank one is dropped for all
// sockets, and one with data fails the socket.
//
// The erase selection stays whole, since every good block of a partition takes some logical block.
class BBMgr_Npartition_Skip : public AreaSkip {
 public:
  using AreaSkip::AreaSkip;

  void Initialize() override {
    AreaSkip::Initialize();
    m_dropped.Take(m_dev_blocks);
    m_fetched_page.Take(m_page_sz_bytes);
  }

  uint32_t NumBlocksProgGet() override { return m_dev_blocks - 1; }

  bool BadBlocksReadNotify() override {
    m_dropped.PutBack();
    if (AreaSkip::BadBlocksReadNotify()) return true;
    bool stop = false;
    for (const Dut dut : kAllDuts) stop |= CheckBlock0(dut);
    return stop || MapBlocks();
  }

  PerDut<uint32_t> BlockNumTranslate(uint32_t logical) override {
    const Area partition = OnDevice(m_partitions.Of(logical));
    return ForEachDut([&](Dut dut) {
      const uint32_t phys = partition.Place(logical, BadBlocks(dut));
      if (phys < partition.end) return phys;
      if (!IsActive(dut) || !NeedsPlace(logical)) return kNoBlock;
      Log("bad block %d in padding sector is called%d", dut + 1, logical);
      Raise(ERR_GENERAL, kPaddingTranslated);
    });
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

  // True: the host said stop.
  bool MapBlocks() {
    bool stop = false;
    for (const Dut dut : kAllDuts) {
      for (uint32_t index = 0; index < m_partitions.size() && IsActive(dut); ++index) {
        if (DropBlocksWithoutRoom(OnDevice(m_partitions[index]), dut)) continue;
        stop |= FailDut(dut, 1, "Not enough blocks in partition %d on DUT%d \n", index, SocketOf(dut));
      }
    }
    Host().BlockSelCommit();
    return stop;
  }

  // False when one of them has data.
  bool DropBlocksWithoutRoom(const Area& partition, Dut dut) {
    const uint32_t end = std::min(partition.end, NumBlocksProgGet());
    for (uint32_t logical = partition.RoomEnd(BadBlocks(dut)); logical < end; ++logical) {
      if (IsSelected(logical) && ImageBlockHasData(ImageBlockOf(logical))) return false;
      m_dropped.Drop(logical);
    }
    return true;
  }

  const AreaTable m_partitions = AreaTable::Adjoining(m_PartStart, m_dev_blocks - 1);
  DroppedBlocks m_dropped;
  HostArray<uint8_t> m_fetched_page;
};

}  // namespace

BB_SCHEME(BBMgr_Npartition_Skip, .id = 0x1E, .name = "N partition skip",
          .construct = ConstructScheme<BBMgr_Npartition_Skip>)
