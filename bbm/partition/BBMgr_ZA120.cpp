#include <algorithm>

#include "bbm/Scheme.h"
#include "bbm/partition/AreaTable.h"
#include "bbm/partition/EfsSkip.h"

namespace {

// The boot part's first 64 blocks are a zone with padding of its own, however short the boot part is.
class BBMgr_ZA120 : public EfsSkip {
 public:
  using EfsSkip::EfsSkip;
  ~BBMgr_ZA120() override { dbgprintf("BBMgr_ZA120: dtor\n"); }

  void Initialize() override {
    InitializeLayout();
    if (FirstZoneEnd() < kFirstZone.padding) {
      Raise(ERR_GENERAL, "Device FS start lies inside the first zone.");
    }
    kFirstZone.DeselectPadding();
  }

 private:
  static constexpr Area kFirstZone = {.first = 0, .padding = 59, .end = 64};

  // The block that the zone's image blocks must stay below. Unless the gap or the boot part's own padding
  // keeps them away, that is the file system's first block when it lies inside the zone.
  uint32_t FirstZoneEnd() {
    const bool may_meet = std::max(m_BootPartSize, m_ImageFSStartBlk) < kFirstZone.padding &&
                          NumBlocksProgGet() > FirstFsBlock();
    return may_meet ? std::min(m_DeviceFSStartBlk, kFirstZone.end) : kFirstZone.end;
  }

  bool FirstZoneOverflows(Dut dut) {
    if (kFirstZone.Place(kFirstZone.padding - 1, BadBlocks(dut)) < FirstZoneEnd()) return false;
    LogTooManyBeforeFsStart(dut);
    return true;
  }

  bool Rejects(Dut dut) override {
    return PaddingTooSmallForAll(dut) || FsStartIsBad(dut) || FirstZoneOverflows(dut);
  }

  uint32_t BootEnd() const override { return std::max(m_BootPartSize, kFirstZone.end); }

  uint32_t PlaceBootBlock(uint32_t logical, BadBlockList bad) const override {
    return bad.Skip(logical, logical < kFirstZone.end ? kFirstZone.first : kFirstZone.end);
  }
};

}  // namespace

BB_SCHEME(BBMgr_ZA120, .id = 0x61, .name = "ZA120 TYPE", .construct = ConstructScheme<BBMgr_ZA120>)
