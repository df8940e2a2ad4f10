#include <algorithm>
#include <cstdlib>
#include <optional>

#include "bbm/DroppedBlocks.h"
#include "bbm/Scheme.h"
#include "bbm/partition/PaddedZoneSkip.h"

namespace {

// Zones with padding, and a system area at the device's end, which must be free of bad blocks and is written
// block for block. The last whole zone has its padding in front of the system area instead of at its end.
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
      if (IsActive(dut)) stop |= CheckRoom(dut);
    }
    return stop;
  }

  PerDut<uint32_t> BlockNumTranslate(uint32_t logical) override {
    return ForEachDut([&](Dut dut) {
      const uint32_t phys = Place(logical, BadBlocks(dut));
      if (phys >= ZoneAround(logical).end && IsActive(dut)) Raise(ERR_BLOCK_MAP, kAreaOverflow);
      return phys;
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

  uint32_t Place(uint32_t logical, BadBlockList bad) const {
    return StaysInPlace(logical) ? logical : ZoneAround(logical).Place(logical, bad);
  }

  // A block that stays in place may be bad, or in the way of one that is pushed there.
  bool LosesData(uint32_t logical, uint32_t phys, BadBlockList bad) const {
    if (phys == logical) return bad.Contains(phys) && ImageBlockHasData(logical);
    return StaysInPlace(phys) && IsSelected(phys) && (ImageBlockHasData(logical) || ImageBlockHasData(phys));
  }

  // Fails the socket when it would lose data, unless a translation is going to end the job anyway. True: the
  // host said stop.
  bool CheckRoom(Dut dut) {
    const BadBlockList bad = BadBlocks(dut);
    std::optional<uint32_t> lost;
    for (uint32_t logical = 0; logical < std::min(m_SysBlk, m_dev_blocks); ++logical) {
      if (!IsSelected(logical)) continue;
      const uint32_t phys = Place(logical, bad);
      if (phys >= std::min(ZoneAround(logical).end, m_dev_blocks)) return false;
      if (!lost && LosesData(logical, phys, bad)) lost = logical;
    }
    return lost && FailDut(dut, 1, "No good block is left for block %d on DUT%d", *lost, dut + 1);
  }

  uint32_t m_SysBlk = 0;
  DroppedBlocks m_system_padding;
};

}  // namespace

BB_SCHEME(BBMgr_RAZURI3, .id = 0x60, .name = "SKIP CUSTOMER TYPE3",
          .construct = ConstructScheme<BBMgr_RAZURI3>)
