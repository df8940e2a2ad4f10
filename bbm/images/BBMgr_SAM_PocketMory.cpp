#include <algorithm>
#include <array>

#include "bbm/DutBlockMap.h"
#include "bbm/DutPages.h"
#include "bbm/Scheme.h"
#include "bbm/images/CustomerLayout.h"
#include "bbm/images/MappedBlocks.h"
#include "bbm/images/PocketMoryPages.h"

namespace {

// One, two or four banks of seven areas each. The image holds the banks one after the other; on the device
// each has an equal share of the blocks. Inside a bank a block stays in place, but for these:
//
//   area 2         the first block goes to the area's first good one
//   area 3         in bank 0, pairs go to pairs of good blocks
//   areas 4 and 7  a bad block is replaced from area 6
//   area 5         the first block goes to the first good slot, and its page 0 is the VFL context
class BBMgr_SAMSUNG_Pocketmory : public BadBlockMgr {
 public:
  using BadBlockMgr::BadBlockMgr;
  ~BBMgr_SAMSUNG_Pocketmory() override { dbgprintf("BBMgr_SAMSUNG_Pocketmory: dtor\n"); }

  void Initialize() override {
    BadBlockMgr::Initialize();
    ReadSettings();
    CheckLayout();
    RequireLayoutFits(PocketMoryPagesFit(m_mainarea_sz_bytes, m_spare_sz_bytes));
    DeselectGaps();
    m_pBlkMap.Take(m_dev_blocks);
    m_pVFLCxt.Take(m_page_sz_bytes, m_dwTotBankNum);
    m_SlotStatePages.Take(m_page_sz_bytes, m_dwTotBankNum);
    m_pImagePage.Take(m_page_sz_bytes);
  }

  PerDut<uint32_t> BlockNumTranslate(uint32_t logical) override { return m_pBlkMap.Translate(logical); }

  // The target's rules do not find a place for every pattern of bad blocks: a block may be left on a bad one,
  // or on one that another block's data goes to.
  DutMask DutsWithoutPlace(uint32_t logical) override {
    if (logical >= m_pBlkMap.size()) return 0;
    const auto claims = [this](uint32_t block) {
      return block < m_image_blocks && IsSelected(block) &&
             (IsComposed(block) || ImageBlockHasData(block, m_pImagePage));
    };
    return DutsWhere(
        [&](Dut dut) { return IsDisplaced(m_pBlkMap[dut], BadBlocks(dut), m_dev_blocks, logical, claims); });
  }
  uint32_t NumBlocksProgGet() override { return m_image_blocks; }
  uint32_t NumBlocksReadGet() override { return m_image_blocks; }

  bool BadBlocksReadNotify() override {
    if (BadBlockMgr::BadBlocksReadNotify() || CheckSystemBlocks()) return true;
    m_pBlkMap.Clear();
    PerDut<bool> recorded = SameOnAllDuts(true);
    for (const Dut dut : kAllDuts) {
      for (uint32_t bank = 0; bank < m_dwTotBankNum; ++bank) recorded[dut] &= MakeVFLCxtLs(dut, bank);
      ReportShortfalls(dut);
      MapBlocks(dut);
      for (uint32_t bank = 0; bank < m_dwTotBankNum; ++bank) FinishPages(dut, bank);
    }
    return CheckActiveDuts([&](Dut dut) { return !recorded[dut] && FailForFullTable(dut); });
  }

  PageData PageDataGet(uint32_t blk, uint32_t page, ImagePageInfo& info) override {
    constexpr uint32_t kSlotStatePage = 126;
    const ConstBytes image = ImagePage(blk, page, info);
    for (uint32_t bank = 0; bank < m_dwTotBankNum; ++bank) {
      if (blk == Logical(bank, 0) && page == kSlotStatePage) return m_SlotStatePages.Serve(bank);
      if (blk == Logical(bank, Start(kContext)) && page == 0) return m_pVFLCxt.Serve(bank);
    }
    return IsErased(image) ? PageData::None() : PageData::Gang(image);
  }

 private:
  // In the order of the settings' numbers.
  enum AreaIndex { kSystem, kToc, kPairs, kLowData, kContext, kReserved, kHighData, kAreas };

  // Blocks are counted from the start of their bank.
  struct Area {
    uint32_t start = 0;
    uint32_t end = 0;     // its last block
    uint32_t length = 0;  // the blocks in use
    uint32_t option = 0;

    bool Spans(uint32_t block) const { return block >= start && block <= end; }
    bool Uses(uint32_t block) const { return block >= start && block - start < length; }
    uint64_t UsedEnd() const { return uint64_t{start} + length; }
  };

  static constexpr uint32_t kBlocksPerSlot = 2;

  uint32_t Start(AreaIndex area) const { return m_Areas[area].start; }
  uint32_t LogicalBankBlocks() const { return m_Areas[kHighData].end + 1; }
  uint32_t PhysicalBankBlocks() const { return m_dev_blocks / m_dwTotBankNum; }
  uint32_t Logical(uint32_t bank, uint32_t block) const { return bank * LogicalBankBlocks() + block; }
  uint32_t Physical(uint32_t bank, uint32_t block) const { return bank * PhysicalBankBlocks() + block; }
  bool IsBad(Dut dut, uint32_t bank, uint32_t block) {
    return BadBlocks(dut).Contains(Physical(bank, block));
  }
  VflContext Context(Dut dut, uint32_t bank) { return VflContext(MainArea(m_pVFLCxt.Page(dut, bank))); }

  // ---- Settings ----

  void ReadSettings() {
    constexpr uint32_t kNoEnd = 0xFFFFFFFF;
    constexpr uint32_t kTwoChips = 0xF0000000;
    constexpr uint32_t kTwoBanksPerChip = 0x0F000000;
    constexpr uint32_t kTwoBlocksPerUnit = 0x000F0000;
    for (uint32_t index = 0; index < kAreas; ++index) {
      const auto read = [&](const char* field) {
        return SFValueGetPrivate(Format("PocketMory %d %s", index + 1, field));
      };
      const Area& area = m_Areas[index] = {read("Start"), read("End"), read("Length"), read("Option")};
      if (area.end > m_dev_blocks && area.end != kNoEnd) {
        Raise(ERR_GENERAL, "Partition End Address exceeds device size.");
      }
    }
    const auto two_if = [this](uint32_t mask) { return (m_Areas[kSystem].option & mask) != 0 ? 2u : 1u; };
    m_dwTotBankNum = two_if(kTwoChips) * two_if(kTwoBanksPerChip);
    m_BlocksPerUnit = two_if(kTwoBlocksPerUnit);
  }

  // Once the areas are in order, whatever bounds the last one bounds them all.
  void CheckLayout() const {
    const Area& last = m_Areas[kHighData];
    bool in_order = Start(kReserved) <= last.start && last.UsedEnd() <= uint64_t{last.end} + 1;
    for (uint32_t index = kSystem; index < kReserved; ++index) {
      in_order &= m_Areas[index].UsedEnd() <= m_Areas[index + 1].start;
    }
    if (!in_order) Raise(ERR_GENERAL, "PocketMory areas overlap or are out of order.");

    // The areas are mapped in pairs, which reach up to two blocks beyond those in use.
    if (last.end > m_dev_blocks || (m_dwTotBankNum > 1 && LogicalBankBlocks() > PhysicalBankBlocks()) ||
        Logical(m_dwTotBankNum - 1, 0) + last.UsedEnd() + 2 > m_dev_blocks) {
      Raise(ERR_GENERAL, "PocketMory areas exceed device size.");
    }
    if (Start(kReserved) - Start(kContext) > VflContext::kSlots * kBlocksPerSlot ||
        last.start - Start(kReserved) > VflContext::kReservedBlocks ||
        std::min(last.end, m_dev_blocks - 1) >= VflContext::kBankBlocks) {
      Raise(ERR_GENERAL, "PocketMory areas are too large for the VFL context.");
    }
  }

  void DeselectGaps() const {
    for (uint32_t bank = 0; bank < m_dwTotBankNum; ++bank) {
      uint32_t gap = 0;
      for (uint32_t index = 0; index < kAreas; ++index) {
        const Area& area = m_Areas[index];
        // The reserved area stays selected to its end.
        if (index != kHighData) SelectBlocks(Logical(bank, gap), Logical(bank, area.start), false);
        gap = area.start + area.length;
      }
      SelectBlocks(Logical(bank, gap), Logical(bank + 1, 0), false);
    }
    for (uint32_t bank = 0; bank < m_dwTotBankNum; ++bank) SelectBlock(Logical(bank, Start(kContext)), true);
    SelectBlock(0, true);
    Host().BlockSelCommit();
  }

  // ---- Judging a socket ----

  bool CheckSystemBlocks() {
    bool stop = false;
    for (const Dut dut : kAllDuts) {
      for (uint32_t bank = 0; bank < m_dwTotBankNum; ++bank) {
        if (!IsBad(dut, bank, 0)) continue;
        stop |= FailDut(dut, 1, "System block is bad, %d bad block in socket %d \n", Physical(bank, 0),
                        SocketOf(dut));
      }
    }
    return stop;
  }

  uint32_t CountBad(Dut dut, uint32_t bank, std::initializer_list<AreaIndex> areas) {
    return static_cast<uint32_t>(std::ranges::count_if(BadBlocks(dut), [&](const BB_LIST_ENTRY& entry) {
      const uint32_t block = entry.bad_blk - Physical(bank, 0);
      return block < PhysicalBankBlocks() &&
             std::ranges::any_of(areas, [&](AreaIndex area) { return m_Areas[area].Spans(block); });
    }));
  }

  // These two fail a socket without ever stopping the power-up.
  void ReportShortfalls(Dut dut) {
    const Area& toc = m_Areas[kToc];
    for (uint32_t bank = 0; bank < m_dwTotBankNum; ++bank) {
      if (CountBad(dut, bank, {kToc}) > toc.end - toc.start + 1 - toc.length) {
        FailDut(dut, 1, "Not enough blocks in TOC on DUT%d \n", SocketOf(dut));
      }
    }
    for (uint32_t bank = 0; bank < m_dwTotBankNum; ++bank) {
      if (CountBad(dut, bank, {kLowData, kHighData}) > m_Areas[kReserved].end - Start(kReserved)) {
        FailDut(dut, 1, "Not enough blocks in VFS reserved area on DUT%d \n", SocketOf(dut));
      }
    }
  }

  // The blocks whose pages the scheme composes, in part.
  bool IsComposed(uint32_t logical) const {
    const uint32_t block = logical % LogicalBankBlocks();
    return logical < Logical(m_dwTotBankNum, 0) && (block == 0 || block == Start(kContext));
  }

  // ---- The context records ----

  // False when the record cannot hold all replacements.
  bool MakeVFLCxtLs(Dut dut, uint32_t bank) {
    VflContext context(MainArea(m_pVFLCxt.BlankPage(dut, bank)));
    context.Reset(bank, Start(kHighData) / m_BlocksPerUnit);
    uint32_t bad_count = 0;
    const auto for_each_bad = [&](uint32_t first, uint32_t end, auto record) {
      for (const BB_LIST_ENTRY& entry : BadBlocks(dut)) {
        const uint32_t block = entry.bad_blk - Physical(bank, 0);
        if (block < first || block >= end) continue;
        record(block);
        ++bad_count;
      }
    };

    for_each_bad(Start(kReserved), Start(kHighData),
                 [&](uint32_t block) { context.SetReservedBad(block - Start(kReserved)); });
    bool complete = true;
    const auto replace = [&](uint32_t block) { complete &= context.Replace(block); };
    for_each_bad(Start(kLowData), Start(kContext), replace);
    for_each_bad(Start(kHighData), m_dev_blocks, replace);  // the later banks' too

    for (uint32_t block = Start(kContext); block < Start(kReserved); block += m_BlocksPerUnit) {
      const bool is_bad = IsBad(dut, bank, block);
      Put8(context.SlotFlags(), (block - Start(kContext)) / kBlocksPerSlot, is_bad);
      bad_count += is_bad;
    }
    context.SetBadCount(bad_count, m_BlocksPerUnit);
    return complete;
  }

  // The slot-state page holds the record's four slot flags and nothing else.
  void FinishPages(Dut dut, uint32_t bank) {
    const Bytes context = m_pVFLCxt.Page(dut, bank);
    MakeSpareData(MainArea(context), SpareArea(context), PocketMoryPageType::kVflContext);
    const Bytes states = m_SlotStatePages.BlankPage(dut, bank);
    PutBytes(states, 0, Context(dut, bank).SlotFlags());
    MakeSpareData(MainArea(states), SpareArea(states), PocketMoryPageType::kSlotStates);
  }

  // ---- The map; where two rules name one block, the later holds ----

  void MapBlocks(Dut dut) {
    const auto place = [&](uint32_t bank, uint32_t block, uint32_t target) {
      m_pBlkMap[dut][Logical(bank, block)] = Physical(bank, target);
    };
    for (uint32_t bank = 0; bank < m_dwTotBankNum; ++bank) {
      for (uint32_t block = 0; block < PhysicalBankBlocks(); ++block) place(bank, block, block);
    }
    for (uint32_t bank = 0; bank < m_dwTotBankNum; ++bank) {
      uint32_t toc = Start(kToc);
      while (toc < m_Areas[kToc].end && IsBad(dut, bank, toc)) ++toc;
      place(bank, Start(kToc), toc);
    }
    for (uint32_t pair = Start(kPairs), next = pair; pair <= m_Areas[kPairs].UsedEnd(); pair += 2) {
      if (IsBad(dut, 0, pair) || IsBad(dut, 0, pair + 1)) continue;
      place(0, next++, pair);
      place(0, next++, pair + 1);
    }
    MapReplacedArea(dut, m_Areas[kLowData]);
    for (uint32_t bank = 0; bank < m_dwTotBankNum; ++bank) {
      // A slot is two blocks long, yet the target looks for slot n in block n of the area.
      if (const auto slot = Context(dut, bank).ChooseSlot()) {
        place(bank, Start(kContext), Start(kContext) + *slot);
      }
    }
    MapReplacedArea(dut, m_Areas[kHighData]);
  }

  void MapReplacedArea(Dut dut, const Area& area) {
    const uint32_t pairs = area.length / 2 + 1;
    for (uint32_t block = area.start; block < area.start + 2 * pairs; ++block) {
      for (uint32_t bank = 0; bank < m_dwTotBankNum; ++bank) {
        const auto index = IsBad(dut, bank, block) ? Context(dut, bank).ReplacementOf(block) : std::nullopt;
        m_pBlkMap[dut][Logical(bank, block)] = Physical(bank, index ? Start(kReserved) + *index : block);
      }
    }
  }

  std::array<Area, kAreas> m_Areas = {};
  uint32_t m_dwTotBankNum = 1;
  uint32_t m_BlocksPerUnit = 1;
  DutBlockMap m_pBlkMap;
  DutPages m_pVFLCxt;         // a page per bank
  DutPages m_SlotStatePages;  // the same
  // Where blocks share a place, their pages are read into it to see which of them has data. It is taken up
  // front, so that no socket's bad blocks decide whether the host is asked for memory.
  HostArray<uint8_t> m_pImagePage;
};

}  // namespace

BB_SCHEME(BBMgr_SAM_PocketMory, .id = 0x6F, .name = "Samsung PocketMory Filesystem",
          .construct = ConstructScheme<BBMgr_SAMSUNG_Pocketmory>)
