#include <algorithm>
#include <array>

#include "bbm/Scheme.h"
#include "bbm/ecc/Hamming.h"
#include "bbm/xsr/PartitionList.h"
#include "bbm/xsr/XsrScheme.h"

namespace xsr {
namespace {

constexpr PageRule kWholePages[] = {
    {2, {0, 1}, Whole(kULockPCH)},     //
    {2, From(4), Whole(kUBMP)},        //
    {4, {0, 1}, Whole(kLockPCHD)},     //
    {4, {2, 3}, Whole(kParti)},        //
    {4, From(4), Whole(kLBMP)},        //
    {5, {0, 1}, Whole(kLockPCHDAlt)},  //
    {5, {2, 3}, Whole(kPartiAlt)},     //
    {5, From(4), Whole(kLBMPAlt)},     //
    {kAll, kAll, kSharedBlank},
};

constexpr PageRule kDoubledPages[] = {
    {2, 0, Doubled(kULockPCH)},      //
    {2, {2, 3}, Doubled(kUBMP)},     //
    {4, 0, Doubled(kLockPCHD)},      //
    {4, 1, Doubled(kParti)},         //
    {4, {2, 3}, Doubled(kLBMP)},     //
    {5, 0, Doubled(kLockPCHDAlt)},   //
    {5, 1, Doubled(kPartiAlt)},      //
    {5, {2, 3}, Doubled(kLBMPAlt)},  //
    {kAll, kAll, kSharedBlank},
};

constexpr PageRule kLargePages[] = {
    {2, 0, Pairs(kULockPCH)},                //
    {2, 1, Pairs(kUBMP, kUBMPNext)},         //
    {4, 0, Pairs(kLockPCHD, kParti)},        //
    {4, 1, Pairs(kLBMP, kLBMPNext)},         //
    {5, 0, Pairs(kLockPCHDAlt, kPartiAlt)},  //
    {5, 1, Pairs(kLBMPAlt, kLBMPAltNext)},   //
    {kAll, kAll, kSharedBlank},
};

constexpr Design kDesign = {
    .special = kGbbm22Blocks,
    .plans = {kWholePages, kDoubledPages, kLargePages, kLargePages},
};

// Every parity complemented:
//
//   0  LP13 ... LP06
//   1  CP3 ... CP0 LP17 ... LP14
//   2  LP05 ... LP00 CP5 CP4
Ecc3 GetSAMECC(ConstBytes sector) {
  const Parities parities = ParitiesOf(sector);
  return Ecc3FromBits(~parities.Rotated(12));
}

// For the ST boot chain. Logical blocks have the numbers of physical ones:
//
//   0 - 3                     the X-Loader; must be good
//   4 - partition 0's length  skips bad blocks, towards partition 1
//   from partition 1          bad blocks are replaced
//   the reservoir's first six stand for its special blocks
class BBMgr_STM_XSR : public XsrScheme {
 public:
  BBMgr_STM_XSR(const BB_SCHEME_PARAMS& params, uint32_t mark) : XsrScheme(params, mark, kDesign) {}
  ~BBMgr_STM_XSR() override { dbgprintf("BBMgr_STM_XSR: dtor\n"); }

  void Initialize() override {
    XsrScheme::Initialize();
    TakeBuffers();
    ReadPartitions();
    m_reservoir.CheckAreas(m_image_blocks, m_dev_blocks);
    m_max_bad_blocks = m_reservoir.Capacity();
    CheckPartitions();

    SelectBlocks(0, kLoaderBlocks, true);
    SelectBlocks(LastBootBlock(), FirstReplacedBlock(), false);
    SelectBlocks(ReservoirStart(), NumBlocksReadGet(), true);
    SelectBlocks(NumBlocksReadGet(), m_dev_blocks, false);
    Host().BlockSelCommit();
  }

  bool BadBlocksReadNotify() override {
    return XsrScheme::BadBlocksReadNotify() || OnAllDuts(&BBMgr_STM_XSR::CheckLoaderBlocks) ||
           OnAllDuts(&BBMgr_STM_XSR::PlaceBlocks) || OnAllDuts(&BBMgr_STM_XSR::ComposeSectors);
  }

  uint32_t NumBlocksProgGet() override { return m_dev_blocks; }
  uint32_t NumBlocksReadGet() override { return ReservoirStart() + kDesign.special.Count(); }

  PerDut<uint32_t> BlockNumTranslate(uint32_t logical) override {
    return ForEachDut([&](Dut dut) { return PhysicalBlock(dut, logical); });
  }

  PageData PageDataGet(uint32_t blk, uint32_t page, ImagePageInfo& info) override {
    if (blk >= ReservoirStart()) return SpecialPage(blk - ReservoirStart(), blk, page, info);
    if (blk >= kLoaderBlocks || page != kLoaderTablePage) return XsrScheme::PageDataGet(blk, page, info);

    return m_ComposedPage.ServePatched(ImagePage(blk, page, info), [&](Bytes copy, Dut dut) {
      SwapBytes16(copy);
      PatchLoaderTable(MainArea(copy), dut, blk);
      MakeSTMEcc(MainArea(copy), SpareArea(copy));
      SwapBytes16(copy);
    });
  }

 private:
  static constexpr uint32_t kLoaderBlocks = 4;
  static constexpr uint32_t kLoaderTablePage = 1;
  static constexpr uint32_t kListEntries = 16;

  uint32_t ReservoirStart() const { return m_reservoir.m_usRBAStartNo; }
  uint32_t FirstReplacedBlock() const { return m_partitions[1].start; }
  // The loader is told where it is, but the image does not fill it.
  uint32_t LastBootBlock() const { return m_partitions[0].length; }

  // ---- Settings ----

  void ReadPartitions() {
    constexpr uint32_t kEndOfList = 0xFFFFFFFF;
    constexpr uint32_t kReservoirAttribute = 0x30000000;
    constexpr uint32_t kLastLockedAttribute = 0x22;
    constexpr uint32_t kAttributeBits = 0x00FFFFFF;

    m_reservoir.m_special = kDesign.special;
    for (uint32_t i = 0; i < kListEntries; ++i) {
      const Partition& partition = m_partitions[i] = ReadPartition("ST770 Partition", i);
      if (partition.start == kEndOfList) {
        m_partition_num = std::max(i, 1u) - 1;
        break;
      }
      if ((partition.attribute & kAttributeBits) == kLastLockedAttribute) {
        // The block right behind the partition is locked too.
        const uint64_t unlocked = uint64_t{partition.start} + partition.length + 1;
        m_reservoir.m_UnlockedAreaStartBlk = static_cast<uint32_t>(std::min<uint64_t>(unlocked, kNoBlock));
      }
      if (partition.attribute == kReservoirAttribute) {
        m_reservoir.m_usRBAStartNo = partition.start;
        m_reservoir.m_usRBABlkAmount = partition.length;
      }
    }
    m_reservoir.m_first_replaced_blk = FirstReplacedBlock();
  }

  void CheckPartitions() const {
    if (m_partition_num == 0) Raise(ERR_CONFIG, "The partition list needs two entries or more, and an end");
    if (LastBootBlock() >= ReservoirStart()) Raise(ERR_CONFIG, "Partition 0 reaches into the RBA area");
    if (FirstReplacedBlock() > ReservoirStart()) Raise(ERR_CONFIG, "Partition 1 starts above the RBA start");
    if (m_image_blocks < m_dev_blocks) Raise(ERR_CONFIG, "The image must have as many blocks as the device");
  }

  // ---- Power-up: each step answers whether the host said stop ----

  bool OnAllDuts(bool (BBMgr_STM_XSR::*step)(Dut)) {
    bool stop = false;
    for (const Dut dut : kAllDuts) stop |= (this->*step)(dut);
    return stop;
  }

  bool CheckLoaderBlocks(Dut dut) {
    bool stop = false;
    for (uint32_t bad = BadBlocks(dut).CountIn(0, kLoaderBlocks); bad != 0; --bad) {
      stop |= FailDut(dut, 1, "XLoader block are bad in socket %d \n", SocketOf(dut));
    }
    return stop;
  }

  bool PlaceBlocks(Dut dut) {
    const BadBlockList bad = BadBlocks(dut);
    m_reservoir.CalculateReplacementBlks(bad);  // the base has cut the list to what fits
    const uint32_t next = bad.Skip(std::max(LastBootBlock(), kLoaderBlocks - 1), kLoaderBlocks) + 1;
    return next >= FirstReplacedBlock() &&
           FailDut(dut, 1, "too many bad block, %d bad block in socket %d \n", bad.Count(), SocketOf(dut));
  }

  // The second locked PCB block holds a younger copy of the first, which differs in the attributes.
  bool ComposeSectors(Dut dut) {
    constexpr uint16_t kYounger = 2;
    const BadBlockList bad = BadBlocks(dut);
    const SectorSet sectors = BlankSectors(dut);
    if (bad.Count() > kMapEntriesPerSector) return FailMapTableTooSmall(dut, bad.Count());

    sectors.PutPcb(kULockPCH, m_reservoir.UnlockedPcbBlock(bad, 1));
    sectors.PutPcb(kLockPCHD, m_reservoir.LockedPcbBlock(bad, 1));
    sectors.PutPcb(kLockPCHDAlt, m_reservoir.LockedPcbBlock(bad, 0), kYounger);
    sectors.PutMaps(m_reservoir, bad);
    sectors.PutMap(kLBMPAlt, {.age = kYounger}, bad, m_reservoir.LockedArea(), ReservoirStart());
    PutPartitionTables(sectors);
    PutSpares(sectors, RequirePageForm());
    ExchangeForBus(sectors);
    return false;
  }

  void PutPartitionTables(const SectorSet& sectors) const {
    constexpr uint32_t kReadWrite = 1;
    constexpr uint32_t kReadOnly = 2;
    std::array<Partition, kListEntries> records = m_partitions;
    records[0].length = FirstReplacedBlock();
    sectors.PutPartitions(kPartiAlt, std::span(records).first(m_partition_num));
    for (Partition& record : records) record.attribute = kReadWrite;
    records[0].attribute = kReadOnly;
    sectors.PutPartitions(kParti, std::span(records).first(m_partition_num));
  }

  void PutSpares(const SectorSet& sectors, PageForm form) const {
    if (form == PageForm::k512x8) return sectors.PutAddressedSpares(AddressesOf(m_reservoir));
    sectors.PutFlags();
    if (!IsSmall(form)) sectors.PutCodes(GetSAMECC);
  }

  // ---- Blocks and pages ----

  uint32_t PhysicalBlock(Dut dut, uint32_t logical) {
    const BadBlockList bad = BadBlocks(dut);
    if (logical >= NumBlocksReadGet()) return kNoBlock;
    if (logical >= ReservoirStart()) return m_reservoir.SpecialBlock(bad, logical - ReservoirStart());
    if (logical >= FirstReplacedBlock()) return bad.Replacement(logical);
    if (logical < kLoaderBlocks) return logical;
    return logical <= LastBootBlock() ? bad.Skip(logical, kLoaderBlocks) : kNoBlock;
  }

  // The page, with the bytes of every word exchanged:
  //
  //    16        u32 LE  in block 0 only: where the last block of partition 0 is
  //   256 + 32j  u32 LE  address of image j, counted from this page; 0 or 0xFFFFFFFF ends the table
  void PatchLoaderTable(Bytes main, Dut dut, uint32_t blk) {
    constexpr size_t kLastBootBlockAt = 16;
    constexpr size_t kTableAt = 256;
    constexpr size_t kEntryBytes = 32;
    constexpr size_t kTableEnd = kTableAt + 16 * kEntryBytes;
    // The loader's idea of the device, whatever the device is.
    constexpr uint32_t kBlockBytes = 128 << 10;
    constexpr uint32_t kPageBytes = 2048;

    if (blk == 0) PutLe32(main, kLastBootBlockAt, PhysicalBlock(dut, LastBootBlock()));
    const uint32_t origin = blk * kBlockBytes + kLoaderTablePage * kPageBytes;
    for (size_t at = kTableAt; at < std::min(kTableEnd, main.size()); at += kEntryBytes) {
      const uint32_t entry = GetLe32(main, at);
      if (entry == 0 || entry == 0xFFFFFFFF) break;
      const uint32_t address = origin + entry;
      const uint32_t phys = PhysicalBlock(dut, address / kBlockBytes);
      if (phys == kNoBlock) Raise(ERR_BLOCK_MAP, Format("X-Loader address 0x%X is in no partition", entry));
      PutLe32(main, at, phys * kBlockBytes + address % kBlockBytes - origin);
    }
  }

  // The spare area as the FSMC controller writes it:
  //
  //   2 + 16s  3 bytes  EccGen_S of sector s
  static void MakeSTMEcc(ConstBytes main, Bytes spare) {
    Fill(spare, kErased);
    for (size_t s = 0; s < std::min(kSectorsPerLargePage, main.size() / kSectorMainBytes); ++s) {
      PutBytes(spare, 2 + s * kSectorSpareBytes, EccGen_S(EccSector(main, s)));
    }
  }

  std::array<Partition, kListEntries> m_partitions;
  uint32_t m_partition_num = 0;  // the last entry, normally the reservoir, does not count
  Reservoir m_reservoir;
};

}  // namespace
}  // namespace xsr

BB_SCHEME(BBMgr_STM_XSR, .id = 0x8F, .name = "ST8815 STM+XSR File System",
          .construct = ConstructScheme<xsr::BBMgr_STM_XSR>)
