#include <ranges>

#include "bbm/DeviceChecks.h"
#include "bbm/Scheme.h"
#include "bbm/SpecialMarks.h"
#include "bbm/ecc/Hamming.h"
#include "bbm/skip/SkipWithOwnPages.h"

namespace {

// For pages of four sectors, each 512 data bytes and their 16 spare bytes. The last four logical blocks go to
// the last four good blocks, and begin with a descriptor whose block numbers follow the socket's bad blocks.
// All other blocks are skipped.
class BBMgr_Skip_DPS : public SkipWithOwnPages {
 public:
  using SkipWithOwnPages::BlockNumTranslate;
  using SkipWithOwnPages::SkipWithOwnPages;
  ~BBMgr_Skip_DPS() override { dbgprintf("BBMgr_Skip_DPS: dtor\n"); }

  void Initialize() override {
    SkipWithOwnPages::Initialize();
    if (m_dev_width == 16) Raise(ERR_GENERAL, "DPS needs an 8-bit device");
    m_pSpecialBBmark = MarksAt({0, kSecondMarkByte}, WholeWordMark(m_dev_word_size));
    RequireRoom(m_page_sz_bytes, kSectors * kSectorBytes, "four sectors of 528 bytes");
    if (NumBlocksProgGet() < kDescriptorBlocks) Raise(ERR_GENERAL, "DPS needs at least 4 blocks to program");
  }

  PerDut<uint32_t> BlockNumTranslate(uint32_t logical, uint32_t start) override {
    if (logical < FirstDescriptorBlock()) return SkipWithOwnPages::BlockNumTranslate(logical, start);
    const uint32_t from_end = NumBlocksProgGet() - 1 - logical;
    return ForEachDut([&](Dut dut) { return BadBlocks(dut).GoodDown(m_dev_blocks - 1, from_end); });
  }
  uint32_t NumBlocksReadGet() override { return FirstDescriptorBlock(); }

  MarkCodes GetSpecialBBmark() override { return m_pSpecialBBmark.Codes(); }

 private:
  static constexpr uint32_t kDescriptorBlocks = 4;
  static constexpr uint32_t kSectors = 4;
  static constexpr uint32_t kSectorBytes = 528;
  static constexpr uint32_t kSectorEccAt = 518;
  static constexpr uint32_t kFirstBlockAt = 52;
  static constexpr uint32_t kCountAt = 68;
  static constexpr uint32_t kMostRisingFields = 14;
  static constexpr uint32_t kTopField = 15;
  static constexpr uint32_t kSecondMarkByte = 53;  // byte 5 of the last sector's spare bytes

  // From field 9 on, the spare bytes of sector 0 lie in between.
  static constexpr uint32_t FieldAt(uint32_t field) { return 104 + 48 * field + (field >= 9 ? 16 : 0); }

  static uint32_t RisingFields(ConstBytes page) {
    uint32_t count = 1;
    while (count < kMostRisingFields && GetLe32(page, FieldAt(count)) > GetLe32(page, FieldAt(count - 1))) {
      ++count;
    }
    return count;
  }

  // Not the list's own Skip and GoodDown: a field may hold any number, and then it wraps.
  static void MoveUp(Bytes page, uint32_t at, BadBlockList bad) {
    uint32_t blk = GetLe32(page, at);
    for (const BB_LIST_ENTRY& entry : bad) blk += entry.bad_blk <= blk;
    PutLe32(page, at, blk);
  }
  static void MoveDown(Bytes page, uint32_t at, BadBlockList bad) {
    uint32_t blk = GetLe32(page, at);
    for (const BB_LIST_ENTRY& entry : std::views::reverse(bad)) blk -= entry.bad_blk >= blk;
    PutLe32(page, at, blk);
  }

  uint32_t FirstDescriptorBlock() { return NumBlocksProgGet() - kDescriptorBlocks; }
  bool IsOwnPage(uint32_t blk, uint32_t page) override { return blk >= FirstDescriptorBlock() && page == 0; }
  bool PatchesImage() const override { return true; }
  const char* NoMemoryText() const override { return "Allocation of DPS Failed."; }

  // What changes in the descriptor:
  //
  //    52  u32 LE   first block, moved up
  //    68  u32 LE   number of bad blocks
  //   104  u32 LE   16 block fields, 48 bytes apart: moved up as long as they rise, but the last one down
  //   518  3 bytes  code of the sector's data, in each sector
  void ComposePage(Bytes out, Dut dut, uint32_t) override {
    const BadBlockList bad = BadBlocks(dut);
    MoveUp(out, kFirstBlockAt, bad);
    PutLe32(out, kCountAt, bad.Count());
    for (uint32_t field = 0, rising = RisingFields(out); field < rising; ++field) {
      MoveUp(out, FieldAt(field), bad);
    }
    MoveDown(out, FieldAt(kTopField), bad);

    for (uint32_t i = 0; i < kSectors; ++i) {
      const Bytes sector = Slice(out, i * kSectorBytes, kSectorBytes);
      PutBytes(sector, kSectorEccAt, make_ecc_256word(sector));
    }
  }

  MarkTable m_pSpecialBBmark;
};

}  // namespace

BB_SCHEME(BBMgr_Skip_DPS, .id = 0x54, .name = "Skip with DPS", .construct = ConstructScheme<BBMgr_Skip_DPS>)
