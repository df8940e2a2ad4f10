#include <algorithm>
#include <array>

#include "bbm/DeviceChecks.h"
#include "bbm/DutBlockMap.h"
#include "bbm/DutPages.h"
#include "bbm/Scheme.h"
#include "bbm/ecc/Hamming.h"
#include "bbm/images/CustomerLayout.h"

namespace {

// An X-Loader and four partitions:
//
//   0 to 3                 the X-Loader, in place; the rest of partition 1 is not programmed
//   partitions 2 and 3     skipping, as one run
//   partition 4            right behind them without skipping; blocks behind it replace its bad ones
//   last of partition 4    the bad block table, behind those replacements
//   last of the device     the partition information, in the highest good block
//
// The image holds its pages with the bytes of each pair exchanged; the formats below are drawn without that.
class BBMgr_Symbian : public BadBlockMgr {
 public:
  using BadBlockMgr::BadBlockMgr;
  ~BBMgr_Symbian() override { dbgprintf("BBMgr_Symbian: dtor\n"); }

  void Initialize() override {
    dbgprintf("Initialize \n");
    for (uint32_t number = 1; Partition & partition : m_Part) {
      partition.start = SFValueGetPrivate(Format("Partition %d Start", number));
      partition.end = SFValueGetPrivate(Format("Partition %d End", number++));
    }
    m_BBTBlk = Part(4).end;
    m_LastBlk = m_dev_blocks - 1;
    BadBlockMgr::Initialize();
    m_pBlkMap.Take(m_dev_blocks);
    m_pPageBuf.Take(m_page_sz_bytes);
    RequireImageFitsDevice(m_image_blocks, m_dev_blocks);
    CheckPartitions();
    RequireLayoutFits(m_mainarea_sz_bytes >= kSectors * kEccSectorBytes &&
                      m_spare_sz_bytes >= kSectors * kSectorSpareBytes);
  }

  uint32_t NumBlocksProgGet() override { return std::min(m_image_blocks, m_dev_blocks); }
  uint32_t NumBlocksReadGet() override { return m_BBTBlk; }

  PerDut<uint32_t> BlockNumTranslate(uint32_t logical) override {
    const bool in_partitions = logical >= Part(2).start && logical <= m_BBTBlk;
    if (logical < kXLoaderBlocks || in_partitions || logical == m_LastBlk) {
      return m_pBlkMap.Translate(logical);
    }
    return ForEachDut([&](Dut dut) {
      dbgprintf("invalid block: %d\n", logical);
      return m_pBlkMap[dut][m_LastBlk] - 1;
    });
  }

  bool BadBlocksReadNotify() override {
    const bool stop = BadBlockMgr::BadBlocksReadNotify() || CheckXLoaderBlocks() || BMPBufferGenerate();
    SelectBlocks(0, kXLoaderBlocks, true);
    SelectBlock(m_BBTBlk, true);
    SelectBlock(m_LastBlk, true);
    SelectBlocks(kXLoaderBlocks, Part(2).start, false);
    SelectBlocks(m_BBTBlk + 1, m_LastBlk, false);
    Host().BlockSelCommit();
    return stop;
  }

  PageData PageDataGet(uint32_t blk, uint32_t page, ImagePageInfo& info) override {
    const ConstBytes image = ImagePage(blk, page, info);
    if (blk < kXLoaderBlocks && page == 1) {
      return Patched(image, [&](Bytes out, Dut dut) { PatchXLoader(out, dut, blk); });
    }
    if (blk == m_BBTBlk && page == 0) return Patched(image, [&](Bytes out, Dut dut) { PutBbt(out, dut); });
    if (blk == m_LastBlk && page == 0) {
      return Patched(image, [&](Bytes out, Dut dut) { PutPartitionInfo(out, dut); });
    }
    return PageData::Gang(image);
  }

  // The DUTs on which partition 4 or its table reaches the partition information, which then has the
  // highest good block.
  DutMask DutsWithoutPlace(uint32_t logical) override {
    if (logical < Part(4).start || logical > m_BBTBlk) return 0;
    return DutsWhere([&](Dut dut) { return m_pBlkMap[dut][logical] >= m_pBlkMap[dut][m_LastBlk]; });
  }

 private:
  struct Partition {
    uint32_t start = 0;
    uint32_t end = 0;  // its last block
  };

  static constexpr uint32_t kXLoaderBlocks = 4;
  static constexpr uint32_t kSectors = 4;
  static constexpr uint32_t kSectorSpareBytes = 16;
  static constexpr uint32_t kMaxBbtRecords = 127;
  // The target counts in these, whatever the device's geometry.
  static constexpr uint32_t kTargetPageBytes = 2048;
  static constexpr uint32_t kTargetBlockBytes = 64 * kTargetPageBytes;

  const Partition& Part(uint32_t number) const { return m_Part[number - 1]; }
  uint32_t Partition4Place(Dut dut) const { return m_pBlkMap[dut][Part(3).end] + 1; }
  // Partition 4 lies below its logical start when there is a gap in front of it.
  uint32_t FirstBbtBlock(Dut dut) const { return std::min(Part(4).start, Partition4Place(dut)); }

  void CheckPartitions() const {
    if (Part(1).end >= m_dev_blocks || Part(2).end >= m_dev_blocks || m_BBTBlk >= m_LastBlk) {
      Raise(ERR_GENERAL, "Partition End Address exceeds device size.");
    }
    const bool in_order = Part(2).start <= Part(3).start && Part(3).start <= Part(3).end &&
                          Part(3).end < Part(4).start && Part(4).start <= Part(4).end;
    if (!in_order) Raise(ERR_GENERAL, "Partitions 2 to 4 are not in ascending order.");
  }

  bool CheckXLoaderBlocks() {
    bool stop = false;
    for (const Dut dut : kAllDuts) {
      for (uint32_t count = BadBlocks(dut).CountIn(0, kXLoaderBlocks); count != 0; --count) {
        stop |= FailDut(dut, 1, "XLoader block are bad in socket %d \n", SocketOf(dut));
      }
    }
    return stop;
  }

  bool BMPBufferGenerate() {
    m_pBlkMap.Clear();
    for (const Dut dut : kAllDuts) MapBlocks(dut);
    return CheckActiveDuts([this](Dut dut) {
      const uint32_t bbt = m_pBlkMap[dut][m_BBTBlk];
      return BadBlocks(dut).CountIn(FirstBbtBlock(dut), bbt) > kMaxBbtRecords && FailForFullTable(dut);
    });
  }

  void MapBlocks(Dut dut) {
    const BadBlockList bad = BadBlocks(dut);
    HostArray<uint32_t>& map = m_pBlkMap[dut];
    for (uint32_t blk = 0; blk <= Part(1).end; ++blk) map[blk] = blk;
    for (uint32_t blk = Part(2).start; blk <= Part(3).end; ++blk) map[blk] = bad.Skip(blk, Part(2).start);

    uint32_t place = Partition4Place(dut);
    uint32_t next_free = bad.GoodUp(place + (m_BBTBlk - Part(4).start));
    for (uint32_t blk = Part(4).start; blk < m_BBTBlk; ++blk, ++place) {
      if (BB_LIST_ENTRY* const entry = bad.Find(place)) {
        entry->repl_blk = std::exchange(next_free, bad.GoodUp(next_free + 1));
      }
      map[blk] = bad.Replacement(place);
    }
    map[m_BBTBlk] = next_free;
    dbgprintf("PIBRBA = %d\n", next_free);
    map[m_LastBlk] = bad.GoodDown(m_LastBlk);
  }

  template <class Patch>
  PageData Patched(ConstBytes image, Patch patch) {
    return m_pPageBuf.ServePatched(image, [&](Bytes out, Dut dut) {
      SwapBytes16(out);
      patch(out, dut);
      MakeSwEcc(out);
      SwapBytes16(out);
    });
  }

  // Sixteen spare bytes per sector, erased but for its code in bytes 2 to 4.
  void MakeSwEcc(Bytes page) const {
    for (uint32_t sector = 0; sector < kSectors; ++sector) {
      const Bytes spare = Slice(SpareArea(page), sector * kSectorSpareBytes, kSectorSpareBytes);
      Fill(spare, kErased);
      PutBytes(spare, 2, EccGen_S(EccSector(page, sector)));
    }
  }

  // Page 1 of each X-Loader block:
  //
  //    16        u32 LE  block 0 only: the first block of partition 3
  //   256 + 32i  u32 LE  five byte offsets, counted from this page
  void PatchXLoader(Bytes out, Dut dut, uint32_t blk) const {
    if (blk == 0) PutLe32(out, 16, m_pBlkMap[dut][Part(3).start]);
    const uint32_t origin = blk * kTargetBlockBytes + kTargetPageBytes;
    for (const uint32_t at : {256, 288, 320, 352, 384}) {
      const uint32_t address = GetLe32(out, at) + origin;
      const uint32_t phys = m_pBlkMap.Translate(address / kTargetBlockBytes)[dut];
      if (phys == kNoBlock) Raise(ERR_BLOCK_MAP, "An X-Loader offset points outside the partitions.");
      PutLe32(out, at, phys * kTargetBlockBytes + address % kTargetBlockBytes - origin);
    }
  }

  // The bad blocks from partition 4 up to the table itself:
  //
  //   10       u16 LE  number of records
  //   12 + 4i  u16 LE  bad block
  //   14 + 4i  u16 LE  its replacement, or 0
  void PutBbt(Bytes out, Dut dut) {
    uint32_t records = 0;
    for (const BB_LIST_ENTRY& entry : BadBlocks(dut)) {
      const bool covered = entry.bad_blk >= FirstBbtBlock(dut) && entry.bad_blk < m_pBlkMap[dut][m_BBTBlk];
      if (!covered || records == kMaxBbtRecords) continue;
      PutLe16(out, 12 + 4 * records, entry.bad_blk);
      PutLe16(out, 14 + 4 * records++, entry.repl_blk);
    }
    PutLe16(out, 10, records);
  }

  // Where things lie on this socket, each as a start and a size:
  //
  //   0x00C  u32 LE      start of partition 4, in blocks
  //   0x014  2 x u32 LE  partition 3, in blocks
  //   0x024  2 x u32 LE  from partition 4 up to this page's block, in blocks
  //   0x218  2 x u64 LE  partition 3, in bytes
  //   0x238  2 x u64 LE  partition 4 with its table, in bytes
  //   0x258  2 x u64 LE  from there up to this page's block, in bytes
  void PutPartitionInfo(Bytes out, Dut dut) const {
    const auto put_blocks = [&](uint32_t at, uint32_t first, uint32_t end) {
      PutLe32(out, at, first);
      PutLe32(out, at + 4, end - first);
    };
    const auto put_bytes = [&](uint32_t at, uint32_t first, uint32_t end) {
      Fill(Slice(out, at, 16), 0x00);
      PutLe32(out, at, first * kTargetBlockBytes);
      PutLe32(out, at + 8, (end - first) * kTargetBlockBytes);
    };
    const uint32_t third = m_pBlkMap[dut][Part(3).start];
    const uint32_t fourth = Partition4Place(dut);
    const uint32_t rest = m_pBlkMap[dut][m_BBTBlk] + 1;
    const uint32_t top = m_pBlkMap[dut][m_LastBlk];
    PutLe32(out, 0x00C, fourth);
    put_blocks(0x014, third, fourth);
    put_blocks(0x024, fourth, top);
    put_bytes(0x218, third, fourth);
    put_bytes(0x238, fourth, rest);
    put_bytes(0x258, rest, top);
  }

  std::array<Partition, 4> m_Part = {};
  uint32_t m_BBTBlk = 0;
  uint32_t m_LastBlk = 0;
  DutBlockMap m_pBlkMap;
  DutPages m_pPageBuf;
};

}  // namespace

BB_SCHEME(BBMgr_Symbian, .id = 0x51, .name = "Symbian File System",
          .construct = ConstructScheme<BBMgr_Symbian>)
