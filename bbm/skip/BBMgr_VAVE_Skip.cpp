#include <algorithm>

#include "bbm/DeviceChecks.h"
#include "bbm/Scheme.h"
#include "bbm/skip/SkipWithOwnPages.h"

namespace {

// Skips bad blocks up to the end of the image file, and lists them in pages 9 and 10 of block 0.
class BBMgr_VAVE_Skip : public SkipWithOwnPages {
 public:
  using SkipWithOwnPages::SkipWithOwnPages;
  ~BBMgr_VAVE_Skip() override { dbgprintf("BBMgr_VAVE_Skip: dtor\n"); }

  void Initialize() override {
    // The file is counted as if it had main areas only.
    const uint32_t file_bytes = ImageFileBytes();
    const uint64_t with_spares =
        file_bytes + uint64_t{DivideRoundingUp(file_bytes, m_mainarea_sz_bytes)} * m_spare_sz_bytes;
    m_FileBlocks = static_cast<uint32_t>((with_spares + BlockBytes() - 1) / BlockBytes());
    SkipWithOwnPages::Initialize();
    RequireRoom(kTablePages * EntriesPerPage(), m_max_bad_blocks, "the bad block table");
  }

  uint32_t NumBlocksProgGet() override {
    const uint32_t blocks = SkipWithOwnPages::NumBlocksProgGet();
    return m_FileBlocks != 0 ? std::min(m_FileBlocks, blocks) : blocks;
  }

 private:
  static constexpr uint32_t kFirstTablePage = 9;
  static constexpr uint32_t kTablePages = 2;
  static constexpr uint32_t kEntryBytes = 4;

  uint32_t EntriesPerPage() const { return m_mainarea_sz_bytes / kEntryBytes; }

  bool IsOwnPage(uint32_t blk, uint32_t page) override {
    return blk == 0 && page >= kFirstTablePage && page < kFirstTablePage + kTablePages;
  }

  // The table runs through the main areas of both pages:
  //
  //   0  u32  bad block, once per entry; BE when the host swaps bytes, else LE
  //
  // A bad block that the image could not reach even if it had to skip them all leaves its entry erased.
  void ComposePage(Bytes out, Dut dut, uint32_t page) override {
    const BadBlockList bad = BadBlocks(dut);
    const ByteOrder order = HostSwapsBytes() ? ByteOrder::kBig : ByteOrder::kLittle;
    const uint32_t reach = NumBlocksProgGet() + bad.Count();
    const uint32_t first = (page - kFirstTablePage) * EntriesPerPage();
    for (uint32_t i = 0; i < EntriesPerPage() && first + i < bad.Count(); ++i) {
      const uint32_t blk = bad[first + i].bad_blk;
      if (blk < reach) PutNumber(out, kEntryBytes * i, kEntryBytes, order, blk);
    }
  }

  uint32_t m_FileBlocks = 0;  // 0: the host does not know the file's size
};

}  // namespace

BB_SCHEME(BBMgr_VAVE_Skip, .id = 0x2E, .name = "VAVE Skip", .construct = ConstructScheme<BBMgr_VAVE_Skip>)
