#include "bbm/Scheme.h"
#include "bbm/replacement/BBMgr_GBBM.h"
#include "bbm/replacement/RbaMapTable.h"

namespace {

// BBMgr_GBBM with a fixed signature and versions, a trailer behind each table, and repeated pages.
class BBMgr_GBBM_V18 : public BBMgr_GBBM {
 public:
  using BBMgr_GBBM::BBMgr_GBBM;
  ~BBMgr_GBBM_V18() override { dbgprintf("BBMgr_GBBM_V18: dtor\n"); }

  void Initialize() override {
    m_UnlockedAreaSetting = SFValueGetPrivate("Unlocked area: Start block");
    BBMgr_GBBM::Initialize();
  }

 private:
  static constexpr uint32_t kEntries = 120;

  Limits FormatLimits() const override { return {.bad_blocks = kEntries, .map_pages = 2, .info_pages = 4}; }

  PartInfo ReadPartInfo() const override {
    constexpr std::array<uint32_t, 2> kSignature = {0x4742424D, 0x30303200};  // "GBBM", "002"
    constexpr uint32_t kVersion = 0x10000;
    return {.signature = kSignature,
            .version = kVersion,
            .unlocked_start = m_UnlockedAreaSetting,
            .partition_version = {kVersion, kVersion}};
  }

  //     0           the map table, little-endian, without the RBA's own bad blocks
  //   484  u32 LE   0
  //   488  u16 LE   the spare block
  //   492  u16 LE   the device's last block, even if it is bad
  //   494  u16 LE   the blank block at this area's end of the RBA
  //   496  u32 LE   1
  //   500  4 bytes  "UBMP" or "LBMP"
  void PutTable(Bytes main, Dut dut, Area area) override {
    const bool locked = area == Area::kLocked;
    PutMapTable(main.first(RelocationTableBytes(kEntries)), ByteOrder::kLittle, kMapTableVersion,
                BadBlocks(dut), [&](uint32_t block) { return AreaOf(block) == area && !IsInRba(block); });
    PutLe32(main, 484, 0);
    PutLe16(main, 488, m_set_aside[dut][kBottomSpare]);
    PutLe16(main, 492, m_dev_blocks - 1);
    PutLe16(main, 494, m_set_aside[dut][locked ? kTopBlank : kBottomBlank]);
    PutLe32(main, 496, 1);
    PutText(main, 500, locked ? "LBMP" : "UBMP");
  }

  // The marker is spare byte 3 of a small page, and keeps its place on a large one.
  void SetSpareAreaValues(Bytes page) const override {
    constexpr uint32_t kMarkerAt = 515;
    constexpr uint8_t kMarker = 0xFE;
    BBMgr_GBBM::SetSpareAreaValues(page);
    Put8(page, kMarkerAt, kMarker);
  }

  uint32_t m_UnlockedAreaSetting = 0;  // only shown in the partition information
};

}  // namespace

BB_SCHEME(BBMgr_GBBM_V18, .id = 0x08, .name = "Samsung GBBM (Unistore) V1.8",
          .construct = ConstructScheme<BBMgr_GBBM_V18>)
