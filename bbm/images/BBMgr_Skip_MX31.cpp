#include <optional>

#include "bbm/MarkOffsetSetting.h"
#include "bbm/Scheme.h"
#include "bbm/ecc/Hamming.h"
#include "bbm/images/CustomerLayout.h"
#include "bbm/images/PatchedImageBlocks.h"
#include "bbm/skip/BBMgr_Skip.h"

namespace {

// The controller's codes in a sector of 512 + 16 bytes:
//
//   518  3 bytes  the code of the 512 data bytes
//   521  u16 LE   that of bytes 512 to 514, complemented: LP01 LP00 CP5 ... CP0 LP03 LP02
void PutControllerEcc(Bytes sector) {
  PutBytes(sector, 518, make_ecc_256word(sector));
  PutLe16(sector, 521, ~ParitiesOf(Slice(sector, kEccSectorBytes, 3)).Rotated(8) & 0x3FF);
}

// Skips bad blocks. The last four logical blocks go to the four highest good ones, and each begins with
// the first eight pages of the first of them, the information block, corrected for the socket:
//
//    0        B1 B1 0D 40
//   52        u32 LE  the block behind the skipped image
//   68        u32 LE  number of bad blocks
//   96 + 48j  16 records, with the first sector's spare bytes in between: +4 u32 LE kind, +8 u32 LE block
class BBMgr_Skip_MX31 : public BBMgr_Skip {
 public:
  BBMgr_Skip_MX31(const BB_SCHEME_PARAMS& params, uint32_t mark_offset) : BBMgr_Skip(params, mark_offset) {
    m_bb_mark_offset = MarkOffsetFromSetting(m_page_size, /*moved_to=*/48);
  }
  ~BBMgr_Skip_MX31() override { dbgprintf("BBMgr_Skip_MX31: dtor\n"); }
  using BBMgr_Skip::BlockNumTranslate;

  void Initialize() override {
    BadBlockMgr::Initialize();
    if (uint64_t{m_max_bad_blocks} + kInfoBlocks > m_dev_blocks) {
      Raise(ERR_GENERAL, "The allowed bad blocks leave no room for the information blocks");
    }
    RequireLayoutFits(m_page_sz_bytes >= kPageSectors * kSectorBytes && m_pages_per_block >= kInfoPages);
    SelectBlocks(0, ImageEnd(), true);
    SelectBlocks(ImageEnd(), FirstInfoBlock(), false);
    SelectBlocks(FirstInfoBlock(), m_dev_blocks, true);
    Host().BlockSelCommit();

    m_Info.Open(m_page_sz_bytes, kInfoPages);
    m_Info.Add(ImageOffset(FirstInfoBlock()));
    if (GetBe32(m_Info.AsRead(0), 0) != kSignature) Raise(ERR_BLOCK_MAP);
    for (uint32_t record = 0; record < kRecords; ++record) {
      if (RecordBlock(record) >= m_dev_blocks) {
        Raise(ERR_BLOCK_MAP, Format("Record %d of the information block lies beyond the device", record));
      }
    }
  }

  uint32_t NumBlocksProgGet() override { return m_dev_blocks; }
  PerDut<uint32_t> BlockNumTranslate(uint32_t logical) override {
    return ForEachDut([&](Dut dut) { return PlaceOf(dut, logical); });
  }

  bool BadBlocksReadNotify() override {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    m_Info.Refresh();
    for (const Dut dut : kAllDuts) PatchInfo(dut);
    return false;
  }

  PageData PageDataGet(uint32_t blk, uint32_t page, ImagePageInfo& info) override {
    if (blk >= FirstInfoBlock() && page < kInfoPages) return m_Info.Serve(0, page);
    return BadBlockMgr::PageDataGet(blk, page, info);
  }

 private:
  static constexpr uint32_t kSignature = 0xB1B10D40;
  static constexpr uint32_t kInfoBlocks = 4;
  static constexpr uint32_t kInfoPages = 8;
  static constexpr uint32_t kRecords = 16;
  static constexpr uint32_t kPageSectors = 4;
  static constexpr uint32_t kSectorBytes = 528;
  static constexpr uint32_t kRecodedSectors = 3 * kPageSectors;

  uint32_t FirstInfoBlock() const { return m_dev_blocks - kInfoBlocks; }
  uint32_t ImageEnd() const { return FirstInfoBlock() - m_max_bad_blocks; }

  uint32_t PlaceOf(Dut dut, uint32_t logical) {
    const uint32_t top = m_dev_blocks - 1;
    if (logical >= FirstInfoBlock()) return BadBlocks(dut).GoodDown(top, top - logical);
    return logical < m_dev_blocks - m_max_bad_blocks ? BadBlocks(dut).Skip(logical) : kNoBlock;
  }

  static size_t RecordOffset(uint32_t record) {
    const size_t in_data = 96 + 48 * record;
    return in_data <= kEccSectorBytes ? in_data : in_data + kSectorBytes - kEccSectorBytes;
  }

  // The logical block that a record names, if it is in use.
  std::optional<uint32_t> RecordBlock(uint32_t record) const {
    constexpr uint32_t kUnusedKind = 255;
    if (GetLe32(m_Info.AsRead(0), RecordOffset(record) + 4) == kUnusedKind) return std::nullopt;
    return GetLe32(m_Info.AsRead(0), RecordOffset(record) + 8);
  }

  void PatchInfo(Dut dut) {
    const Bytes info = m_Info.Copy(0, dut);
    PutLe32(info, 52, PlaceOf(dut, ImageEnd()));
    PutLe32(info, 68, BadBlocks(dut).Count());
    for (uint32_t record = 0; record < kRecords; ++record) {
      if (const auto block = RecordBlock(record)) {
        PutLe32(info, RecordOffset(record) + 8, PlaceOf(dut, *block));
      }
    }
    for (uint32_t sector = 0; sector < kRecodedSectors; ++sector) {
      PutControllerEcc(Slice(info, sector * m_page_sz_bytes / kPageSectors, kSectorBytes));
    }
  }

  PatchedImageBlocks m_Info;
};

}  // namespace

BB_SCHEME(BBMgr_Skip_MX31, .id = 0x86, .name = "Skip_MX31", .construct = ConstructScheme<BBMgr_Skip_MX31>)
