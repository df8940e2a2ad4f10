#include <algorithm>
#include <array>
#include <optional>

#include "bbm/DeviceChecks.h"
#include "bbm/DutPages.h"
#include "bbm/ReservedArea.h"
#include "bbm/Scheme.h"
#include "bbm/replacement/FsrReservoir.h"

namespace {

// Each die has an FsrReservoir. Its logical blocks are the user blocks, four control blocks, and one that is
// never programmed for each reserved block. Of the control blocks, only pages 0 to 3 of the first two ("LPCH"
// and "UPCH") are written. They are the image's, with the first 16 spare bytes replaced, and:
//
//   page 0  the PCB sector; in UPCH also the reservoir's bitmap as sector 3, and erased spare bytes 32-47
//   page 1  erased, but for the BMS sector: in LPCH of the lock-tight partitions, in UPCH of all else
class BBMgr_GBBM3_FSR : public BadBlockMgr, private FsrDieLayout {
 public:
  BBMgr_GBBM3_FSR(const BB_SCHEME_PARAMS& params, uint32_t bb_mark_offset)
      : BadBlockMgr(params, bb_mark_offset) {
    dbgprintf("BBMgr_GBBM3_FSR::ctor\n");
  }
  ~BBMgr_GBBM3_FSR() override { dbgprintf("BBMgr_GBBM3_FSR: dtor\n"); }

  void Initialize() override {
    m_NumOfDies = ReadCount("Number Of Dies in Device", 1, kMaxDies);
    m_BlksPerDie = m_dev_blocks / m_NumOfDies;
    m_RsvBlksPerDie = SFValueGetPrivate("Num Of ReservedBlks in Die");
    InitializePartInfo();
    BadBlockMgr::Initialize();
    RequireImageFitsDevice(m_image_blocks, m_dev_blocks);
    FsrDieLayout::Check();
    m_max_bad_blocks = m_RsvBlksPerDie;

    m_sectors.Take(kSectorBytes, m_NumOfDies * kSectorsPerDie);
    m_PageBuf.Take(m_page_sz_bytes);
    SelectControlBlocks();
  }

  bool BadBlocksReadNotify() override {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    bool stop = false;
    for (const Dut dut : kAllDuts) stop |= CalculateReplacementBlks(dut);
    if (stop) return true;

    CheckPageSize();
    CheckFirstPartition();
    for (const Dut dut : kAllDuts) ComposeSectors(dut);
    return false;
  }

  uint32_t NumBlocksProgGet() override { return m_BlksPerDie * m_NumOfDies; }
  uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }

  PerDut<uint32_t> BlockNumTranslate(uint32_t logical) override {
    const uint32_t die = logical / m_BlksPerDie;
    const uint32_t in_die = logical % m_BlksPerDie;
    return ForEachDut([&](Dut dut) {
      if (in_die >= UserBlocks()) {
        const uint32_t index = in_die - UserBlocks();
        return m_Reservoir[dut][die].ControlBlock(index < kControlBlocks ? index : kThirdLowest);
      }
      if (in_die < m_nStartVun) return kNoBlock;
      return BadBlocks(dut).Replacement(die * m_BlksPerDie + UserBlockPlace(in_die));
    });
  }

  PageData PageDataGet(uint32_t blk, uint32_t page, ImagePageInfo& info) override {
    if (blk >= NumBlocksProgGet() || page >= m_pages_per_block) Raise(ERR_BLOCK_MAP);
    const ConstBytes image_page = ImagePage(blk, page, info);
    const uint32_t in_die = blk % m_BlksPerDie;
    if (in_die < m_nStartVun) return PageData::None();  // no partition holds it
    if (in_die < UserBlocks()) return PageData::Gang(image_page);

    const uint32_t index = in_die - UserBlocks();
    if (index >= kControlBlocks) return PageData::Gang(image_page);
    if (index > kUpch || page >= kControlPages) return PageData::None();
    for (const Dut dut : kAllDuts) ComposeControlPage(dut, blk / m_BlksPerDie, index, page, image_page);
    return m_PageBuf.Serve();
  }

  // Stores the last SLC block of the first `dies` dies, counted from the die's start, in a row for each DUT.
  uint32_t GetPIValue(uint32_t* value, uint32_t dies) override {
    for (const Dut dut : kAllDuts) {
      for (uint32_t die = 0; die < std::min(dies, m_NumOfDies); ++die) {
        value[kPiValuesPerDut * dut + die] = m_Reservoir[dut][die].FirstMLCBlk() - die * m_BlksPerDie - 1;
      }
    }
    return 1;
  }

 private:
  static constexpr uint32_t kMaxDies = 2;
  static constexpr uint32_t kPiValuesPerDut = 8;
  static constexpr uint32_t kMaxPartitions = 50;
  static constexpr uint32_t kMaxLockTight = 16;
  static constexpr uint32_t kMaxBmsEntries = 127;
  static constexpr uint32_t kControlPages = 4;
  static constexpr uint32_t kMainWords = 2048;
  static constexpr uint32_t kSectorBytes = 512;
  static constexpr uint32_t kSectorSpareBytes = 16;
  static constexpr uint32_t kBitmapMainOffset = 1536;
  static constexpr uint32_t kBitmapSpareOffset = 32;

  enum ControlBlock : uint32_t { kLpch, kUpch, kThirdLowest, kHighest };
  // A die's sectors in m_sectors. The PCB and the BMS sector are there twice, for kLpch and for kUpch.
  static constexpr uint32_t kPcb = 0;
  static constexpr uint32_t kBms = 2;
  static constexpr uint32_t kBitmap = 4;
  static constexpr uint32_t kSectorsPerDie = 5;
  enum PartitionAttribute : uint32_t { kBootLoader = 0, kQctBootLoader = 2, kQctBootLoader2 = 3 };

  struct LockTight {
    uint32_t n1stVun = 0;
    uint32_t nNumOfUnits = 0;
  };

  // ---- Settings ----

  static uint32_t ReadCount(const char* name, uint32_t least, uint32_t most) {
    const uint32_t count = SFValueGetPrivate(name);
    if (count < least || count > most) {
      Raise(ERR_GENERAL, Format("%s must be from %d to %d.", name, least, most));
    }
    return count;
  }

  static uint32_t ReadField(const char* record, uint32_t index, const char* field) {
    return SFValueGetPrivate(Format("%s %d %s", record, index, field));
  }

  void InitializePartInfo() {
    const uint32_t partitions = ReadCount("Partitions Num", 0, kMaxPartitions);
    const uint32_t lock_tight = ReadCount("Lock Tighten Partitions Num", 0, kMaxLockTight);
    m_SLCBlksInDie = SFValueGetPrivate("Num Of SLC Block in Die");
    for (uint32_t p = 0; p < partitions; ++p) ReadPartition(p);
    for (uint32_t i = 0; i < lock_tight; ++i) {
      m_LockTight[i].n1stVun = ReadField("Lock Tighten Partitions", i, "n1stVun");
      m_LockTight[i].nNumOfUnits = ReadField("Lock Tighten Partitions", i, "nNumOfUnits");
    }
    m_LastSLCPbn = SFValueGetPrivate("Last SLC Pbn In 1st Die");
    m_MLCRsvBlksPerDie = SFValueGetPrivate("Num Of MLC ReservedBlks in Die");
  }

  // Only the first partition has an effect; the others are posted.
  void ReadPartition(uint32_t p) {
    const uint32_t attribute = ReadField("Partition", p, "nAttr");
    const uint32_t start = ReadField("Partition", p, "nStartVun");
    const uint32_t units = ReadField("Partition", p, "nNumOfUnits");
    const uint32_t image_size = ReadField("Partition", p, "nImageSize");
    Log("Partition %d nAttr = 0x%x, nStartVun = 0x%x, nNumOfUnits = 0x%x, nImageSize = 0x%x\n", p, attribute,
        start, units, image_size);
    if (p != 0) return;
    m_nAttr = attribute;
    m_nStartVun = start;
  }

  void SelectControlBlocks() const {
    for (uint32_t die = 0; die < m_NumOfDies; ++die) {
      const uint32_t first = die * m_BlksPerDie + UserBlocks();
      SelectBlocks(first, first + kControlBlocks, true);
      SelectBlocks(first, first + kControlBlocks, true, BLOCK_LIST_ERASE);
      SelectBlocks(first + kControlBlocks, (die + 1) * m_BlksPerDie, false);
    }
    Host().BlockSelCommit();
  }

  // ---- Power-up ----

  void CheckPageSize() const {
    constexpr uint32_t kSpareBytes = kBitmapSpareOffset + kSectorSpareBytes;
    if (m_page_size != kMainWords) Raise(ERR_CONFIG, "Not defined spare area.");
    if (m_dev_word_size != 2 || m_spare_sz_bytes < kSpareBytes) {
      Raise(ERR_GENERAL,
            Format("The scheme needs a 16-bit device with at least %d spare bytes", kSpareBytes));
    }
  }

  void CheckFirstPartition() const {
    if (m_nAttr == kBootLoader) Raise(ERR_CONFIG, "Boot loader partition is under development.");
    if (m_nAttr == kQctBootLoader || m_nAttr == kQctBootLoader2) {
      Raise(ERR_CONFIG, "QCT boot loader partition is under development.");
    }
    if (m_nStartVun != 0 && m_nStartVun >= UserBlocks()) {
      Raise(ERR_GENERAL, "The first partition starts beyond the user blocks.");
    }
  }

  Bytes Sector(Dut dut, uint32_t die, uint32_t index) {
    return m_sectors.Page(dut, die * kSectorsPerDie + index);
  }

  bool CalculateReplacementBlks(Dut dut) {
    const BadBlockList bad = BadBlocks(dut);
    Fill(m_sectors.All(dut), kErased);
    if (bad.Count() > kMaxBmsEntries) return FailReserveTooSmall(dut, bad.Count());

    bool suffices = true;
    for (uint32_t die = 0; die < m_NumOfDies; ++die) {
      suffices &= m_Reservoir[dut][die].Allocate(*this, die, bad, Sector(dut, die, kBitmap));
    }
    return !suffices && IsActive(dut) && FailReserveTooSmall(dut, bad.Count());
  }

  void ComposeSectors(Dut dut) {
    for (uint32_t die = 0; die < m_NumOfDies; ++die) {
      for (const ControlBlock block : {kLpch, kUpch}) {
        PCBBufferGenerate(Sector(dut, die, kPcb + block), m_Reservoir[dut][die], block);
        BMSBufferGenerate(Sector(dut, die, kBms + block), BadBlocks(dut), die, block);
      }
    }
    if (!HostSwapsBytes()) SwapBytes16(m_sectors.All(dut));
  }

  //   0   "LPCH" or "UPCH"
  //   4   u16 LE  the highest control block
  //   6   u16 LE  the third lowest
  //   8   u16 LE  blocks of the MLC reserve
  //   12  u32 LE  1; 1 for LPCH or 2 for UPCH; 1; dies; blocks of a die; blocks of the device
  void PCBBufferGenerate(Bytes sector, const FsrReservoir& reservoir, ControlBlock block) const {
    PutText(sector, 0, block == kUpch ? "UPCH" : "LPCH");
    PutLe16(sector, 4, reservoir.ControlBlock(kHighest));
    PutLe16(sector, 6, reservoir.ControlBlock(kThirdLowest));
    PutLe16(sector, 8, reservoir.MLCRsv());
    PutLe32(sector, 12, 1);
    PutLe32(sector, 16, block == kUpch ? 2 : 1);
    PutLe32(sector, 20, 1);
    PutLe32(sector, 24, m_NumOfDies);
    PutLe32(sector, 28, m_BlksPerDie);
    PutLe32(sector, 32, m_dev_blocks);
  }

  //   0       u16 LE  0
  //   4 + 4j  u16 LE  bad block
  //   6 + 4j  u16 LE  its replacement; 0 for a block that needs none
  void BMSBufferGenerate(Bytes sector, BadBlockList bad, uint32_t die, ControlBlock block) const {
    PutLe16(sector, 0, 0);
    uint32_t at = 4;
    for (const BB_LIST_ENTRY& entry : bad.first(std::min(bad.Count(), kMaxBmsEntries))) {
      if (entry.bad_blk / m_BlksPerDie != die) continue;
      if (IsLockTight(entry.bad_blk % m_BlksPerDie) != (block == kLpch)) continue;
      PutLe16(sector, at, entry.bad_blk);
      PutLe16(sector, at + 2, entry.repl_blk);
      at += 4;
    }
  }

  bool IsLockTight(uint32_t in_die) const {
    return std::ranges::any_of(m_LockTight, [in_die](const LockTight& partition) {
      return in_die >= partition.n1stVun && in_die - partition.n1stVun < partition.nNumOfUnits;
    });
  }

  // ---- Pages ----

  void ComposeControlPage(Dut dut, uint32_t die, uint32_t block, uint32_t page, ConstBytes image_page) {
    const Bytes composed = m_PageBuf.BlankPage(dut);
    if (page != 1) PutBytes(composed, 0, image_page);
    if (page <= 1) PutBytes(composed, 0, Sector(dut, die, (page == 0 ? kPcb : kBms) + block));
    SetSpareAreaValuesLargeDW(SpareArea(composed));
    if (page == 0 && block == kUpch) {
      PutBytes(composed, kBitmapMainOffset, Sector(dut, die, kBitmap));
      Fill(Slice(SpareArea(composed), kBitmapSpareOffset, kSectorSpareBytes), kErased);
    }
  }

  // FF FF A5 A5 and twelve times FF, which reads alike in either byte order.
  static void SetSpareAreaValuesLargeDW(Bytes spare) {
    Fill(Slice(spare, 0, kSectorSpareBytes), kErased);
    PutLe16(spare, 2, 0xA5A5);
  }

  uint32_t m_NumOfDies = 0;
  // Of the first partition, if there is one.
  std::optional<uint32_t> m_nAttr;
  uint32_t m_nStartVun = 0;
  std::array<LockTight, kMaxLockTight> m_LockTight = {};
  PerDut<std::array<FsrReservoir, kMaxDies>> m_Reservoir = {};
  DutPages m_sectors;
  DutPages m_PageBuf;
};

}  // namespace

BB_SCHEME(BBMgr_GBBM3_FSR, .id = 0x91, .name = "GBBM3 For FSR", .construct = ConstructScheme<BBMgr_GBBM3_FSR>)
