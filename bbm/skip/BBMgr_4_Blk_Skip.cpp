#include <algorithm>
#include <array>

#include "bbm/Scheme.h"
#include "bbm/skip/BBMgr_Skip.h"

namespace {

// For images that begin with a partition table and have their data from block 20 on. A bad block costs a
// group of four blocks. When the host asks for the shift, the blocks between the table and the data are left
// out: the logical blocks after the table stand for the blocks from 20 on.
class BBMgr_4_Blk_Skip : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BBMgr_Skip;
  using BBMgr_Skip::BlockNumTranslate;
  ~BBMgr_4_Blk_Skip() override { dbgprintf("BBMgr_4_Blk_Skip: dtor\n"); }

  // Stands in for the base's, whose event-log line is another.
  void Initialize() override {
    std::array<uint8_t, 4> magic = {kErased, kErased, kErased, kErased};
    ImageBytesGet(0, magic);
    if (GetBe32(magic, 0) != SettingOr(m_Table_Magic, 0)) Raise(ERR_GENERAL, "Magic Number mismatch");
    m_TableBlocks = SettingOr(m_Logical_Block, 0);
    // The first block is placed before any page data tells whether to shift, so with the shift on it would
    // stay where it is while its data moves. The blocks of the table never shift.
    if (m_TableBlocks == 0 && HostAsksForTheShift()) {
      Raise(ERR_GENERAL, "The shift needs a partition table of at least one block");
    }
    ReadNeededGoodArea();

    m_spare_area_type = SPARE_AREA_ENABLED;
    Log("m_spare_area_type=used");
    dbgprintf("BadBlockMgr: _BB_DEBUG defined, parameterchecks are enabled\n");
    m_init_done = true;
  }

  PerDut<uint32_t> BlockNumTranslate(uint32_t logical) override {
    return BlockNumTranslate_Skip(Shifted(logical), 0);
  }

  PageData PageDataGet(uint32_t blk, uint32_t page, ImagePageInfo& info) override {
    m_ShiftBound = info.numBlocks - Gap();
    m_ShiftEnable = info.hostHalf22;
    if (!m_PrimaryLost || m_ShiftEnable > kShiftOn) {
      return PageData::Gang(ChunkPage(Shifted(blk), page, info));
    }

    // Only a block that has as many blocks as the primary area behind it in the chunk is shifted: a chunk of
    // no more than those shifts none.
    const bool shift = m_ShiftEnable == kShiftOn && uint64_t{blk} + m_DataStartBlock < info.numBlocks;
    return PageData::Set(ForEachDut([&](Dut dut) -> ConstBytes {
      const uint32_t distance = !m_PrimaryOk[dut] ? m_DataStartBlock : blk >= m_TableBlocks ? Gap() : 0;
      return ChunkPage(shift ? blk + distance : blk, page, info);
    }));
  }

  int ReportBadBlock(DutMask duts, uint32_t blk) override {
    if (!m_init_done) Raise(ERR_CHECK_FAILED, "not intialized");
    bool stop = false;
    for (const Dut dut : kAllDuts) {
      if (!HasDut(duts, dut)) continue;
      const uint32_t found = m_bad_blk_found[dut] + 1;  // the rest of a group is listed, but was not found
      const BadBlockList bad = BadBlocks(dut);
      if (bad.Count() >= m_max_bad_blocks) {
        stop |=
            FailDut(dut, 1, "To many bad blocks on Skt%d, need:%d blocks", SocketOf(dut), bad.Count() + 1);
      } else if (bad.empty() || bad.back().bad_blk < blk) {
        for (uint32_t i = 0; i < kGroupBlocks; ++i) AddToBadBlocks(dut, GroupStart(blk) + i);
      }
      m_bad_blk_found[dut] = found;
    }
    return stop;
  }

  bool BadBlocksReadNotify() override {
    MapBlocks();
    for (const bool ok : m_PrimaryOk) {
      if (!ok) Log("There are too many bad blocks in Primary Partition Area\n");
    }
    return false;
  }

 private:
  static constexpr char m_Table_Magic[] = "4_Blk_Skip: Table Magic";
  static constexpr char m_Logical_Block[] = "4_Blk_Skip: Partition Table Size (in blocks)";
  static constexpr uint32_t m_DataStartBlock = 20;
  static constexpr uint32_t kGroupBlocks = 4;
  static constexpr uint32_t kShiftOn = 1;

  // The host tells in every chunk of the image; its first chunk is asked for, and then given again.
  static bool HostAsksForTheShift() {
    ImagePageInfo chunk;
    Host().ImageChunkSelect(0);
    Host().ImageChunkGet(&chunk);
    Host().ImageChunkSelect(0);
    return chunk.hostHalf22 == kShiftOn;
  }

  // Groups start at multiples of the table's size, wherever such a group holds the bad block.
  uint32_t GroupStart(uint32_t blk) const {
    const bool holds_it = m_TableBlocks != 0 && blk % m_TableBlocks < kGroupBlocks;
    return blk - blk % (holds_it ? m_TableBlocks : kGroupBlocks);
  }

  void MapBlocks() {
    m_PrimaryOk = ForEachDut(
        [&](Dut dut) { return BadBlocks(dut).CountIn(0, m_DataStartBlock) < m_DataStartBlock - 1; });
    m_PrimaryLost = m_PrimaryOk != SameOnAllDuts(true);
  }

  // The blocks between the table and the data.
  uint32_t Gap() const { return m_DataStartBlock - std::min(m_TableBlocks, m_DataStartBlock); }

  uint32_t Shifted(uint32_t logical) const {
    const bool shift = m_ShiftEnable == kShiftOn && logical >= m_TableBlocks && logical < m_ShiftBound;
    return shift ? logical + Gap() : logical;
  }

  PerDut<bool> m_PrimaryOk = SameOnAllDuts(true);  // blocks 0 to 19 are of use
  bool m_PrimaryLost = false;                      // on any DUT
  // From the chunk of the latest PageDataGet, since the translation is shown none.
  uint32_t m_ShiftBound = 0;
  uint32_t m_ShiftEnable = 0;
  uint32_t m_TableBlocks = 0;
};

}  // namespace

BB_SCHEME(BBMgr_4_Blk_Skip, .id = 0x12, .name = "Logical Block Bad Block Management",
          .construct = ConstructScheme<BBMgr_4_Blk_Skip>)
