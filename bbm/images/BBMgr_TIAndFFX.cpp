#include <array>

#include "bbm/DutBlockMap.h"
#include "bbm/Scheme.h"
#include "bbm/images/FlashFxScheme.h"
#include "bbm/images/MappedBlocks.h"

namespace {

// Four code partitions, each skipping its own bad blocks, and FlashFX 1.11 in a fifth that runs to the end
// of the device. The reserve and the map count the blocks of that partition only.
class BBTIAndFFX : public FlashFxScheme {
 public:
  using FlashFxScheme::FlashFxScheme;
  ~BBTIAndFFX() override { dbgprintf("BBTIAndFFX: dtor\n"); }

  void Initialize() override {
    m_TopBlock = m_usDevBlocks - 1;
    ReadPartitions();
    CheckPartitions();
    DeselectGaps();
    m_FFXStartBlk = m_partitions.back().start;
    m_max_bad_blocks = ReserveBlocks();
    BadBlockMgr::Initialize();
    m_pBlockMap.Take(m_FFXStartBlk);
    LayOutReserve(m_usDevBlocks);
    RequirePageToFit(kTagAt < m_page_sz_bytes);
    SelectMapBlocks();
    LogCapacity();
  }

  bool BadBlocksReadNotify() override {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    m_pBlockMap.Clear();
    bool stop = false;
    for (const Dut dut : kAllDuts) stop |= MapBlocks(dut);
    return BMPBufferGenerate() || stop;
  }

 private:
  static constexpr uint32_t kCodePartitions = 4;
  static constexpr uint32_t kOpenEnd = 0xFFFFFFFF;
  static constexpr uint32_t kTagAt = 515;
  static constexpr uint8_t kTag = 0x1E;

  struct Partition {
    uint32_t start = 0;
    uint32_t end = 0;     // its last block
    uint32_t length = 0;  // the blocks with data

    uint64_t Size() const { return uint64_t{end} - start + 1; }
    uint32_t DataEnd() const { return start + length; }
  };

  uint32_t ReserveBlocks() const override { return ProportionalReserve(m_usDevBlocks - m_FFXStartBlk); }
  uint32_t FirstReplaced() const override { return m_FFXStartBlk; }
  uint32_t ReplacementEntry(uint32_t bad_blk) const override {
    return FlashFxScheme::ReplacementEntry(bad_blk - m_FFXStartBlk);
  }
  void FinishMapPage(Bytes page) const override { Put8(page, kTagAt, kTag); }

  FlashFxFormat MapFormat() const override {
    FlashFxFormat format = Format1_11InWords();
    format.data_blocks -= m_FFXStartBlk;
    format.reserve_blocks = m_usRBABlkAmount;
    return format;
  }

  uint32_t PlaceOf(Dut dut, uint32_t logical) override {
    if (logical >= m_FFXStartBlk) return FlashFxScheme::PlaceOf(dut, logical);
    // A block between the partitions is never programmed, but a read has to find it somewhere.
    for (const uint32_t blk : {logical, m_FFXStartBlk - 1}) {
      if (m_pBlockMap[dut][blk] != kNoBlock) return m_pBlockMap[dut][blk];
    }
    return logical;
  }

  void ReadPartitions() {
    for (uint32_t number = 1; Partition & partition : m_partitions) {
      const auto setting = [number](const char* what) {
        return SFValueGetPrivate(Format("TI Partition %d %s", number, what));
      };
      partition = {setting("Start"), setting("End"), setting("Length")};
      if (partition.end > m_dev_blocks && partition.end != kOpenEnd) {
        Raise(ERR_GENERAL, "Partition End Address exceeds device size.");
      }
      ++number;
    }
  }

  void CheckPartitions() const {
    for (const Partition& partition : m_partitions) {
      if (partition.start >= m_usDevBlocks) {
        Raise(ERR_GENERAL, "Partition Start Address exceeds device size.");
      }
    }
    uint32_t data_end = 0;
    for (const Partition& code : std::span(m_partitions).first(kCodePartitions)) {
      if (code.end < code.start) Raise(ERR_GENERAL, "Partition Start address exceeds end address.");
      if (code.length > code.Size()) Raise(ERR_GENERAL, "Partition Length exceeds partition size.");
      if (code.start < data_end) Raise(ERR_GENERAL, "Partition overlap.");
      data_end = code.DataEnd();
    }
  }

  void DeselectGaps() {
    for (uint32_t i = m_partitions.size(); i-- != 0;) {
      SelectBlocks(i == 0 ? 0 : m_partitions[i - 1].DataEnd(), m_partitions[i].start, false);
      Host().BlockSelCommit();
    }
  }

  // The DUTs on which a code block lies on a bad block, past the code partitions, or where a selected block
  // of another partition lies: the spare blocks of a partition may be data blocks of the next.
  DutMask DutsWithoutPlace(uint32_t logical) override {
    if (logical >= m_FFXStartBlk) return 0;
    return DutsWhere([&](Dut dut) {
      return IsDisplaced(m_pBlockMap[dut], BadBlocks(dut), m_FFXStartBlk, logical, IsSelectedBlock);
    });
  }

  // True: the host said stop.
  bool MapBlocks(Dut dut) {
    const BadBlockList bad = BadBlocks(dut);
    bool stop = false;
    for (uint32_t i = 0; i < kCodePartitions; ++i) {
      const Partition& code = m_partitions[i];
      if (bad.CountIn(code.start, code.end + 1) > code.Size() - code.length) {
        stop |= FailDut(dut, 1, "Not enough blocks in partition %d on DUT%d \n", i, SocketOf(dut));
      }
      if (code.end >= m_TopBlock) Raise(ERR_CHECK_FAILED, "assert failed: endPart<m_lastDeviceBlock");
      if (code.end >= m_FFXStartBlk) Raise(ERR_GENERAL, "Code partition runs into the FlashFX partition.");
      MapOntoGoodBlocks(m_pBlockMap[dut], code.start, code.end + 1, bad, code.start);
    }
    return stop;
  }

  uint16_t m_usDevBlocks = static_cast<uint16_t>(m_dev_blocks);
  uint32_t m_FFXStartBlk = 0;
  std::array<Partition, kCodePartitions + 1> m_partitions;
  DutBlockMap m_pBlockMap;  // of the blocks below m_FFXStartBlk
};

}  // namespace

BB_SCHEME(BBMgr_TIAndFFX, .id = 0x5C, .name = "TI partiton + FFX Style",
          .construct = ConstructScheme<BBTIAndFFX>)
