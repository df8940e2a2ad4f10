#include <algorithm>

#include "bbm/DutPages.h"
#include "bbm/Scheme.h"
#include "bbm/partition/LinuxBadBlockTable.h"
#include "bbm/partition/MultiPartitionSkip.h"

namespace {

// Skips inside up to sixteen partitions in any order. Page 0 of each image block of the last one is the
// socket's bad-block table, unless that partition starts where partition 1 does.
class BBMgr_NFC_GMPF_LinBBT : public AnyOrderPartitionSkip {
 public:
  using AnyOrderPartitionSkip::AnyOrderPartitionSkip;
  ~BBMgr_NFC_GMPF_LinBBT() override { dbgprintf("BBMgr_NFC_GMPF_LinBBT: dtor\n"); }

  void Initialize() override {
    AnyOrderPartitionSkip::Initialize();
    for (const PartitionRange& partition : m_partitions) {
      if (partition.IsUsed()) m_table_partition = partition;
    }
    if (m_table_partition.start == m_partitions[0].start) m_table_partition = {};
    if (m_table_partition.length != 0 && m_page_sz_bytes < linux_bbt::kSectorBytes) {
      Raise(ERR_GENERAL, linux_bbt::kPageTooSmall);
    }
  }

  bool BadBlocksReadNotify() override {
    dbgprintf("\nBBMgr_NFC_GMPF_LinBBT::BadBlocksReadNotify()\n");
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    dbgprintf("\nBBMgr_NFC_GMPF_LinBBT::BadBlocksReadNotify(); Build BBT\n");
    for (const Dut dut : kAllDuts) ComposeTable(dut);
    dbgprintf("\nCall:  BBMgr_NFC_GMPF_LinBBT::MapBlocks()\n");
    dbgprintf("BBMgr_NFC_GMPF_LinBBT::MapBlocks()\n");
    MapBlocks();
    return false;
  }

  PerDut<uint32_t> BlockNumTranslate(uint32_t logical) override { return BlockNumTranslate(logical, 0); }

  // A block that no partition maps, or that bad blocks push off the device, has no place.
  PerDut<uint32_t> BlockNumTranslate(uint32_t logical, uint32_t) override {
    return m_partitions.Blocks().Translate(logical);
  }

  PageData PageDataGet(uint32_t blk, uint32_t page, ImagePageInfo& info) override {
    if (blk >= NumBlocksProgGet() || page >= m_pages_per_block) Raise(ERR_BLOCK_MAP);
    const PageData image = AnyOrderPartitionSkip::PageDataGet(blk, page, info);
    if (page != 0 || !m_table_partition.HoldsImageBlock(blk)) return image;
    dbgprintf("\n Location of BBT is Block# %d; page %d\n", blk, page);
    return m_pBBTPage.Serve();
  }

  bool FillBadBlocksWithZeros() override { return true; }

 private:
  void TakeBuffers() override {
    constexpr char kNoMemory[] = "No Enough memory allocated\n";
    m_partitions.Blocks().Take(m_dev_blocks, kNoMemory);
    m_pBBTPage.Take(std::max(m_page_sz_bytes, linux_bbt::kSectorBytes), 1, kNoMemory);
  }

  MarkTable MakeMarkTable() override { return NfcMarks(m_dev_word_size); }

  void ComposeTable(Dut dut) {
    Text line = Format("\n ECC for Socket# %d: ", SocketOf(dut));
    for (const uint8_t byte :
         linux_bbt::ComposeNfcSector(m_pBBTPage.Page(dut), m_dev_word_size, BadBlocks(dut))) {
      line.Append("%02X ", byte);
    }
    dbgprintf("%s\n", line.c_str());
  }

  PartitionRange m_table_partition;  // unused: there is no table
  DutPages m_pBBTPage;
};

}  // namespace

BB_SCHEME(BBMgr_NFC_GMPF_LinBBT, .id = 0xA0, .name = "Multi-Partition w NFC an BBT",
          .construct = ConstructScheme<BBMgr_NFC_GMPF_LinBBT>)
