#include <algorithm>
#include <cstdlib>

#include "bbm/DroppedBlocks.h"
#include "bbm/Scheme.h"
#include "bbm/partition/PaddedZoneSkip.h"

namespace {

// Zones with padding, and a system area at the device's end, which must be free of bad blocks and is written
// block for block. The last whole zone has its padding in front of the system area instead of at its end, so
// the blocks that its bad blocks push to the zone's end may run into others.
class BBMgr_RAZURI3 : public PaddedZoneSkip {
 public:
  using PaddedZoneSkip::PaddedZoneSkip;

  void Initialize() override {
    PaddedZoneSkip::Initialize();
    m_system_padding.Take(m_dev_blocks);
  }

  bool BadBlocksReadNotify() override {
    m_SysBlk = ReadSystemBlock();
    SetSetcotFlag();
    if (PaddedZoneSkip::BadBlocksReadNotify()) return true;
    bool stop = false;
    for (const Dut dut : kAllDuts) {
      for (const BB_LIST_ENTRY& entry : BadBlocks(dut)) {
        if (entry.bad_blk >= m_SysBlk) stop |= FailDut(dut, 0, "system block is bad on DUT%d", dut + 1);
      }
      stop |= CheckBadBlockCount(dut);
    }
    return stop;
  }

  // A block that the bad blocks push out of its zone has no place.
  PerDut<uint32_t> BlockNumTranslate(uint32_t logical) override {
    if (StaysInPlace(logical)) return SameOnAllDuts(logical);
    return PlaceInside(ZoneAround(logical), logical);
  }

  // A block that stays in place may be bad; one that is pushed may run into one that stays, and is selected.
  DutMask DutsWithoutPlace(uint32_t logical) override {
    return DutsWhere([&](Dut dut) {
      const BadBlockList bad = BadBlocks(dut);
      const uint32_t phys = StaysInPlace(logical) ? logical : ZoneAround(logical).Place(logical, bad);
      const bool taken = phys != logical && StaysInPlace(phys) && IsSelected(phys);
      return taken || bad.Contains(phys);
    });
  }

 private:
  // The image's second page:
  //
  //   4  4 characters  first block of the system area, hexadecimal
  uint32_t ReadSystemBlock() const {
    constexpr uint32_t kDigitsAt = 4;
    constexpr uint32_t kDigits = 4;
    ImagePageInfo chunk = {.hostWide40 = ~uint64_t{0}};
    Host().ImageChunkSelect(0);
    Host().ImageChunkGet(&chunk);
    if (chunk.imageOffset != 0 || chunk.Bytes().size() < 2 * m_page_sz_bytes) {
      Raise(ERR_GENERAL, "can't get image buffer");
    }
    char text[kDigits + 1] = {};
    std::ranges::copy(Slice(chunk.Bytes(), m_page_sz_bytes + kDigitsAt, kDigits), text);
    return static_cast<uint32_t>(std::strtoull(text, nullptr, 16));
  }

  void SetSetcotFlag() {
    m_system_padding.PutBack();  // the image may be another by now
    DeselectZonePadding(m_dev_blocks - std::min(m_dev_blocks, kZoneBlocks));
    const uint32_t first = m_SysBlk - std::min(m_SysBlk, kZoneSpareBlocks);
    for (uint32_t block = first; block < std::min(m_SysBlk, m_dev_blocks); ++block) {
      m_system_padding.Drop(block);
    }
    Host().BlockSelCommit();
  }

  bool StaysInPlace(uint32_t logical) const {
    return logical >= m_SysBlk || logical % kZoneBlocks > kZoneImageBlocks;
  }

  uint32_t m_SysBlk = 0;
  DroppedBlocks m_system_padding;
};

}  // namespace

BB_SCHEME(BBMgr_RAZURI3, .id = 0x60, .name = "SKIP CUSTOMER TYPE3",
          .construct = ConstructScheme<BBMgr_RAZURI3>)
