#include <algorithm>
#include <array>

#include "bbm/DutPages.h"
#include "bbm/Scheme.h"
#include "bbm/ecc/Hamming.h"
#include "bbm/ecc/OknfsSector.h"
#include "bbm/images/CustomerLayout.h"
#include "bbm/skip/BBMgr_Skip.h"

namespace {

// Three drives at fixed blocks, each skipping its own bad blocks, and the OKNFS system block in the first
// eight pages of block 0.
class BBMgr_DevovovH9_Skip : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BBMgr_Skip;
  using BBMgr_Skip::BlockNumTranslate;
  ~BBMgr_DevovovH9_Skip() override { dbgprintf("BBMgr_DevovovH9_Skip: dtor\n"); }

  void Initialize() override {
    for (uint32_t drive = 0; drive < kDrives.size(); ++drive) {
      const Drive& it = kDrives[drive];
      m_Size[drive] = SettingOr(it.setting, 0);
      if (m_Size[drive] > it.end - it.start) Raise(ERR_GENERAL, it.too_large);
    }
    RequireLayoutFits(m_page_sz_bytes == kPageSectors * kOknfsSectorBytes);
    m_pSysBlock.Take(kSysPages * kPageDataBytes);
    m_pSysImage.Take(m_page_sz_bytes, kSysPages);

    for (uint32_t drive = 0; drive < kDrives.size(); ++drive) {
      SelectBlocks(kDrives[drive].start + m_Size[drive], kDrives[drive].end, false);
    }
    SelectBlock(0, true);
    Host().BlockSelCommit();
    BadBlockMgr::Initialize();
  }

  // The unused blocks at the end of a drive have no place.
  PerDut<uint32_t> BlockNumTranslate(uint32_t logical) override {
    const uint32_t drive = getLogicalPartion(logical);
    if (logical - kDrives[drive].start >= MappedBlocks(drive)) return SameOnAllDuts(kNoBlock);
    return BlockNumTranslate_Skip(logical, kDrives[drive].start);
  }

  // The DUTs on which the block is pushed out of its drive, into the next one.
  DutMask DutsWithoutPlace(uint32_t logical) override {
    const uint32_t drive = getLogicalPartion(logical);
    if (drive == kLastDrive) return 0;
    const PerDut<uint32_t> phys = BlockNumTranslate(logical);
    return DutsWhere([&](Dut dut) { return phys[dut] >= kDrives[drive].end; });
  }

  bool BadBlocksReadNotify() override {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    m_pSysImage.Erase();
    return CheckActiveDuts([this](Dut dut) { return BMPBufferGenerate(dut); });
  }

  PageData PageDataGet(uint32_t blk, uint32_t page, ImagePageInfo& info) override {
    const PageData image = BadBlockMgr::PageDataGet(blk, page, info);
    return blk == 0 && page < kSysPages ? m_pSysImage.Serve(page) : image;
  }

 private:
  struct Drive {
    uint32_t start;
    uint32_t end;
    const char* setting;
    const char* too_large;
    uint32_t first_unit;  // as the target sees the drive
    uint32_t units;
  };

  static constexpr std::array<Drive, 3> kDrives = {{
      {0, 384, "Devovov_Skip: Boot and DMSS Size (in blocks)", "Too many bytes in Boot and DMSS Code", 16,
       6128},
      {384, 1024, "Devovov_Skip: Data 1 Size (in blocks)", "Data 1 Size too large", 6144, 10240},
      {1024, 2047, "Devovov_Skip: Data 2 Size (in blocks)", "Data 2 Size too large", 16384, 16384},
  }};
  static constexpr uint32_t kLastDrive = kDrives.size() - 1;
  static constexpr uint32_t kUnitsPerBlock = 16;
  static constexpr uint32_t kSysPages = 8;
  static constexpr uint32_t kPageSectors = 4;
  static constexpr uint32_t kPageDataBytes = kPageSectors * kEccSectorBytes;

  static uint32_t getLogicalPartion(uint32_t block) {
    uint32_t drive = kLastDrive;
    while (block < kDrives[drive].start) --drive;
    return drive;
  }

  // The last drive is mapped to the end of the image, however little of it is selected.
  uint32_t MappedBlocks(uint32_t drive) {
    if (drive != kLastDrive) return m_Size[drive];
    return std::max(NumBlocksProgGet(), kDrives[drive].start) - kDrives[drive].start;
  }

  // True: the socket failed, and the host said stop.
  bool BMPBufferGenerate(Dut dut) {
    fill_h9_system_parameters();
    for (uint32_t drive = 0; drive < kDrives.size(); ++drive) {
      const uint32_t start = kDrives[drive].start;
      const uint32_t blocks = MappedBlocks(drive);
      uint32_t end = blocks == 0 ? start : BadBlocks(dut).GoodUp(start, blocks - 1) + 1;
      if (drive != kLastDrive) end = std::min(end, kDrives[drive].end);  // the rest has no place
      if (!PutBadBlockTable(dut, drive, end)) return FailForFullTable(dut);
    }
    for (uint32_t page = 0; page < kSysPages; ++page) gen_nand_system_block_image(dut, page);
    return false;
  }

  // The system block is erased but for these and the drives' tables. Numbers are u32 LE:
  //
  //   0x0000           the version text and a zero
  //   0x0200           3, 13, 11
  //   0x0210 + 0xA4 m  drive m: 0x00010001, its first unit, its number of units
  //   0x3E00           the version text again
  void fill_h9_system_parameters() {
    static constexpr char m_OKNFS_SYS_VER[] = "OKNFS_SYS_FAT_100S";
    const auto put_three = [this](uint32_t at, const std::array<uint32_t, 3>& numbers) {
      for (uint32_t i = 0; i < numbers.size(); ++i) PutLe32(m_pSysBlock, at + 4 * i, numbers[i]);
    };
    m_pSysBlock.Fill(kErased);
    for (const uint32_t at : {0x0000, 0x3E00}) {
      PutText(m_pSysBlock, at, {m_OKNFS_SYS_VER, sizeof m_OKNFS_SYS_VER});
    }
    put_three(0x0200, {3, 13, 11});
    for (uint32_t drive = 0; drive < kDrives.size(); ++drive) {
      put_three(0x0210 + 0xA4 * drive, {0x00010001, kDrives[drive].first_unit, kDrives[drive].units});
    }
  }

  // The bad blocks that drive m skips on its way to block `end`, at 0x0A00 + 0x800 m. False: they do not fit.
  //
  //   0x000  "OKNFS1S0"
  //   0x008  u32 LE  number of entries
  //   0x00C  u32 LE  first unit of a bad block, once per entry
  //   0x7F8  "OKNFS1S0"
  bool PutBadBlockTable(Dut dut, uint32_t drive, uint32_t end) {
    constexpr std::string_view m_nand_nfs_id = "OKNFS1S0";
    constexpr uint32_t kEntriesAt = 0x00C;
    constexpr uint32_t kEndMarkerAt = 0x7F8;
    const Bytes table = Slice(m_pSysBlock, 0x0A00 + 0x800 * drive, 0x800);
    uint32_t entries = 0;
    for (const BB_LIST_ENTRY& entry : BadBlocks(dut)) {
      if (entry.bad_blk < kDrives[drive].start || entry.bad_blk >= end) continue;
      const uint32_t at = kEntriesAt + 4 * entries++;
      if (at == kEndMarkerAt) return false;
      PutLe32(table, at, entry.bad_blk * kUnitsPerBlock);
    }
    PutText(table, 0, m_nand_nfs_id);
    PutLe32(table, m_nand_nfs_id.size(), entries);
    PutText(table, kEndMarkerAt, m_nand_nfs_id);
    return true;
  }

  // A page is four sectors with their spare bytes in between, so data bytes 2000 to 2003 would lie on the
  // bad-block mark. On the two pages that carry one they move into the spare bytes of sector 0.
  void gen_nand_system_block_image(Dut dut, uint32_t page) {
    constexpr uint32_t kMarkPages = 2;
    const ConstBytes data = Slice(m_pSysBlock, page * kPageDataBytes, kPageDataBytes);
    const Bytes out = m_pSysImage.Page(dut, page);
    for (uint32_t sector = 0; sector < kPageSectors; ++sector) {
      PutBytes(out, sector * kOknfsSectorBytes, EccSector(data, sector));
    }
    if (page < kMarkPages) {
      const Bytes mark = Slice(out, kPageDataBytes, 4);
      PutBytes(out, kEccSectorBytes, mark);
      Fill(mark, kErased);
    }
    for (uint32_t sector = 0; sector < kPageSectors; ++sector) {
      EncodeOknfsSector(out.subspan(sector * kOknfsSectorBytes));
    }
  }

  std::array<uint32_t, kDrives.size()> m_Size = {};  // the selected blocks of each drive
  HostArray<uint8_t> m_pSysBlock;                    // of the DUT in hand
  DutPages m_pSysImage;
};

}  // namespace

BB_SCHEME(BBMgr_DevovovH9_Skip, .id = 0x76, .name = "Devovov Bad Block Management",
          .construct = ConstructScheme<BBMgr_DevovovH9_Skip>)
