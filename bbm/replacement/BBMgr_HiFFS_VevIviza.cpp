#include <algorithm>
#include <array>

#include "bbm/DeviceChecks.h"
#include "bbm/DutPages.h"
#include "bbm/Scheme.h"
#include "bbm/ecc/Hamming.h"
#include "bbm/replacement/RbaScheme.h"

namespace {

constexpr uint32_t kSkipBlocks = 456;
constexpr uint32_t kRbaBlocks = 329;
constexpr uint32_t kMapBlocks = 2;

// The table says of each RBA block whose data it holds, or one of these.
constexpr uint32_t kFree = 0x00FFFFFF;
constexpr uint32_t kHoldsMap = 0x00FFFFFC;
constexpr uint32_t kBad = 0x00FFFFF9;

constexpr uint32_t kEntriesPerPage = 120;
constexpr uint32_t kMapPages = DivideRoundingUp(kRbaBlocks, kEntriesPerPage);
constexpr uint32_t kSectors = 4;
constexpr uint32_t kSpareBytesPerSector = 16;

// Skips bad blocks among the first 456, and replaces those above from the top of the device down. The top
// 329 blocks are the RBA, and its first two good ones both hold the table. Skipping has no room of its own:
// it pushes the last of the 456 blocks out, and leaves them without a place.
class BBMgr_HiFFS_VevIviza : public RbaScheme {
 public:
  using RbaScheme::RbaScheme;
  ~BBMgr_HiFFS_VevIviza() override { dbgprintf("BBMgr_HiFFS_VevIviza: dtor\n"); }

  void Initialize() override {
    m_max_bad_blocks = kRbaBlocks;
    BadBlockMgr::Initialize();
    RequireImageFitsDevice(m_image_blocks, m_dev_blocks);
    if (m_dev_blocks < kSkipBlocks + kRbaBlocks) {
      Raise(ERR_GENERAL, Format("The scheme needs a device of at least %d blocks", kSkipBlocks + kRbaBlocks));
    }
    if (m_image_blocks != m_dev_blocks) Raise(ERR_GENERAL, "Image blks differ from device blks");
    RequirePageSize(kSectors * kEccSectorBytes, kSectors * kSpareBytesPerSector);
    m_RBATbl.Take(kRbaBlocks);
    m_MapPageBuf.Take(m_page_sz_bytes, kMapPages);
    m_BlankPageBuf.Take(m_page_sz_bytes, kErased);

    m_usRBABlkAmount = kRbaBlocks;
    m_usRBAStartNo = m_usUserBlkAmount = m_dev_blocks - kRbaBlocks;
    SelectBlocks(m_usUserBlkAmount, NumBlocksProgGet(), true);
    Host().BlockSelCommit();
    PostMaxUserDataSize(ImageOffset(m_usUserBlkAmount));
  }

  uint32_t NumBlocksProgGet() override { return m_usUserBlkAmount + kMapBlocks; }

  PerDut<uint32_t> BlockNumTranslate(uint32_t logical) override {
    return ForEachDut([&](Dut dut) { return Place(dut, logical); });
  }

  PageData PageDataGet(uint32_t blk, uint32_t page, ImagePageInfo& info) override {
    if (blk < m_usUserBlkAmount) return BadBlockMgr::PageDataGet(blk, page, info);
    return page < kMapPages ? m_MapPageBuf.Serve(page) : PageData::Gang(m_BlankPageBuf);
  }

 private:
  uint32_t Place(Dut dut, uint32_t logical) {
    if (logical < kSkipBlocks) return SkipWithin(dut, logical, 0, kSkipBlocks);
    if (logical < m_usUserBlkAmount) return BadBlocks(dut).Replacement(logical);
    return BadBlocks(dut).GoodUp(m_usRBAStartNo, logical - m_usUserBlkAmount);
  }

  bool BMPBufferGenerate(Dut dut) override {
    const BadBlockList bad = BadBlocks(dut);
    Fill(m_MapPageBuf.All(dut), kErased);
    if (bad.Count() > kRbaBlocks - kMapBlocks) return FailReserveTooSmall(dut, bad.Count());

    m_RBATbl.Fill(kFree);
    EnterMapBlocks(bad);
    EnterReplacements(bad);
    for (uint32_t page = 0; page < kMapPages; ++page) ComposeMapPage(m_MapPageBuf.Page(dut, page), page);
    return false;
  }

  uint32_t& EntryOf(uint32_t block) { return m_RBATbl[block - m_usRBAStartNo]; }

  // Only a bad block that this walk or the next steps over is entered as bad.
  void EnterMapBlocks(BadBlockList bad) {
    const uint32_t last = bad.GoodUp(m_usRBAStartNo, kMapBlocks - 1);
    for (uint32_t block = m_usRBAStartNo; block <= last; ++block) {
      EntryOf(block) = bad.Contains(block) ? kBad : kHoldsMap;
    }
  }

  // A skipped bad block uses up a replacement too, as does a bad first block of the RBA. Theirs stay free.
  void EnterReplacements(BadBlockList bad) {
    uint32_t next = m_dev_blocks - 1;
    for (BB_LIST_ENTRY& entry : bad) {
      if (entry.bad_blk > m_usRBAStartNo) break;
      while (bad.Contains(next)) EntryOf(next--) = kBad;
      if (entry.bad_blk >= kSkipBlocks && entry.bad_blk < m_usRBAStartNo) EntryOf(next) = entry.bad_blk;
      entry.repl_blk = next--;
    }
  }

  //   0              4 bytes   0E C7 B3 5D
  //   4, 8           u32 LE    the page's number, twice
  //   12             u32 LE    the table's next 120 entries; on the last page, its last 89
  //   then           16 bytes  zeros
  //   then           u32 LE    the sum of the main area's big-endian words but the last, itself still erased
  //   spare 16s + 8  3 bytes   the code of sector s = 0 to 3, complemented
  void ComposeMapPage(Bytes page, uint32_t number) const {
    constexpr uint32_t kMagic = 0x0EC7B35D;
    constexpr std::array<uint8_t, 16> kZeros = {};
    constexpr uint32_t kCodeAt = 8;

    PutBe32(page, 0, kMagic);
    PutLe32(page, 4, number);
    PutLe32(page, 8, number);
    uint32_t at = 12;
    const uint32_t first = number * kEntriesPerPage;
    for (uint32_t i = first; i < std::min(first + kEntriesPerPage, kRbaBlocks); ++i, at += 4) {
      PutLe32(page, at, m_RBATbl[i]);
    }
    PutBytes(page, at, kZeros);

    uint32_t sum = 0;
    for (uint32_t word = 0; word + 1 < m_mainarea_sz_bytes / 4; ++word) sum += GetBe32(page, 4 * word);
    PutLe32(page, at + kZeros.size(), sum);

    for (uint32_t sector = 0; sector < kSectors; ++sector) {
      PutBytes(SpareArea(page), sector * kSpareBytesPerSector + kCodeAt,
               EccGen3(EccSector(page, sector), true));
    }
  }

  HeapArray<uint32_t> m_RBATbl;  // of the DUT whose pages are being composed
  DutPages m_MapPageBuf;
  HostArray<uint8_t> m_BlankPageBuf;
};

}  // namespace

BB_SCHEME(BBMgr_HiFFS_VevIviza, .id = 0x4F, .name = "HiFFS System For VevIviza",
          .construct = ConstructScheme<BBMgr_HiFFS_VevIviza>)
