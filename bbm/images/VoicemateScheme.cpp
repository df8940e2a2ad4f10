#include "bbm/images/VoicemateScheme.h"

#include <algorithm>

#include "bbm/ecc/Parities.h"
#include "bbm/images/CustomerLayout.h"

namespace {

constexpr uint32_t kFirstArea = 1;
constexpr uint32_t kGroupArea = 65;

constexpr uint32_t kRegionBlocks = 398;
constexpr uint32_t kPair = 2;
constexpr uint32_t kRegionSecondArea = 68;

constexpr uint32_t kWordBytes = 4;
constexpr uint32_t kSectionBytes = 128;
constexpr uint32_t kBadBlocksAt = 2 * kSectionBytes;

// CP5 ... CP0 from bit 21 down, and the line parities from bit 0 up.
uint32_t tools_calculate_ecc(ConstBytes data) {
  const Parities parities = ParitiesOf(data);
  return parities.Columns() << 16 | parities.Lines();
}

}  // namespace

// ---- Set-up ----

void VoicemateScheme::InitializeLayout(const VoicemateLayout& layout, uint32_t languages) {
  m_Layout = layout;
  m_LangCnt = languages;
  const uint32_t needed = layout.area_starts.back() + languages * kRegionBlocks + layout.tail_blocks;
  if (m_dev_blocks < needed) Raise(ERR_GENERAL, Format("Voicemate2 needs a device of %d blocks", needed));
  RequireLayoutFits(m_page_sz_bytes >= kBadBlocksAt);
  m_pMgmtPage.Take(m_page_sz_bytes);

  m_Patched.Open(m_page_sz_bytes, m_pages_per_block);
  m_TableCount = 0;
  for (uint32_t language = 0; language < languages; ++language) {
    const uint32_t region = RegionStart(language);
    AddTable({region, region + kPair});
    AddTable({region + 1, region + 1 + kPair});
    AddTable({region + kRegionSecondArea, region + kRegionSecondArea + 1});
  }
  for (const uint32_t block : layout.address_tables) AddTable({block, block + 1, block + 2});

  SelectBlock(kGroupArea, true);
  Host().BlockSelCommit();
  BadBlockMgr::Initialize();
}

uint32_t VoicemateScheme::RegionStart(uint32_t language) const {
  return m_dev_blocks - m_Layout.tail_blocks - (m_LangCnt - language) * kRegionBlocks;
}

void VoicemateScheme::AddTable(const AddressTable& table) {
  m_Tables[m_TableCount++] = table;
  m_Patched.Add(ImageOffset(table.addresses));
  m_Patched.Add(ImageOffset(table.codes));
}

// ---- Placement ----

// The first run of `count` good blocks from `block` on.
uint32_t VoicemateScheme::Assign_Dynamic_Region(Dut dut, uint32_t block, uint32_t count) {
  while (BadBlocks(dut).CountIn(block, block + count) != 0) ++block;
  return block;
}

void VoicemateScheme::PlaceGroups(Dut dut) {
  uint32_t next = kGroupArea;
  const auto take = [&](uint32_t count) {
    next = Assign_Dynamic_Region(dut, next, count) + count;
    return next - count;
  };
  std::ranges::transform(m_Layout.group_sizes, m_DynBlk[dut].begin(), take);
  for (uint32_t language = 0; language < m_LangCnt; ++language) {
    next = RegionStart(language);
    m_LangBlk[dut][language] = {take(kPair), take(kPair)};
  }
}

uint32_t VoicemateScheme::GroupsEnd(Dut dut) const {
  return m_DynBlk[dut][m_Layout.group_sizes.size() - 1] + m_Layout.group_sizes.back();
}

// For the blocks in front of the tail.
VoicemateScheme::Place VoicemateScheme::PlaceOf(Dut dut, uint32_t logical) {
  const auto [first, second, third] = m_Layout.area_starts;
  if (logical >= RegionStart(0)) return PlaceInRegion(dut, logical);
  if (logical >= kGroupArea && logical < first) return PlaceInGroupArea(dut, logical);

  const std::array bounds = {0u, kFirstArea, kGroupArea, first, second, third, RegionStart(0)};
  const auto end = std::ranges::upper_bound(bounds, logical);
  return {BadBlocks(dut).Skip(logical, end[-1]), *end - 1};
}

VoicemateScheme::Place VoicemateScheme::PlaceInGroupArea(Dut dut, uint32_t logical) {
  const uint32_t last = m_Layout.area_starts[0] - 1;
  uint32_t offset = logical - kGroupArea;
  for (size_t group = 0; group < m_Layout.group_sizes.size(); ++group) {
    if (offset < m_Layout.group_sizes[group]) return {m_DynBlk[dut][group] + offset, last};
    offset -= m_Layout.group_sizes[group];
  }
  const bool has_room = logical == m_LastPadding && GroupsEnd(dut) <= last && !BadBlocks(dut).Contains(last);
  return {has_room ? last : kNoBlock, last};
}

VoicemateScheme::Place VoicemateScheme::PlaceInRegion(Dut dut, uint32_t logical) {
  const uint32_t language = (logical - RegionStart(0)) / kRegionBlocks;
  const uint32_t region = RegionStart(language);
  const uint32_t offset = logical - region;
  const uint32_t second_area = region + kRegionSecondArea;
  if (logical >= second_area) return {BadBlocks(dut).Skip(logical, second_area), region + kRegionBlocks - 1};

  const auto& pairs = m_LangBlk[dut][language];
  if (offset < 2 * kPair) return {pairs[offset / kPair] + offset % kPair, second_area - 1};
  return {BadBlocks(dut).GoodUp(pairs[1] + kPair, offset - 2 * kPair), second_area - 1};
}

PerDut<uint32_t> VoicemateScheme::BlockNumTranslate(uint32_t logical) {
  const uint32_t tail = RegionStart(m_LangCnt);
  if (logical >= tail) return BlockNumTranslate_Skip(logical, tail);
  return ForEachDut([&](Dut dut) {
    const Place place = PlaceOf(dut, logical);
    return std::min(place.block, place.area_last);
  });
}

DutMask VoicemateScheme::DutsWithoutPlace(uint32_t logical) {
  if (logical >= RegionStart(m_LangCnt)) return 0;  // skipping: only the device's end bounds it
  return DutsWhere([&](Dut dut) {
    const Place place = PlaceOf(dut, logical);
    return place.block > place.area_last;
  });
}

// ---- Power-up ----

bool VoicemateScheme::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  m_LastPadding = m_Layout.area_starts[0] - 1;
  while (m_LastPadding > kGroupArea && !IsSelected(m_LastPadding)) --m_LastPadding;
  for (const Dut dut : kAllDuts) {
    PlaceGroups(dut);
    ComposeManagementPage(dut);
  }
  if (CheckActiveDuts([this](Dut dut) { return CheckRoom(dut); })) return true;

  m_Patched.Refresh();
  for (uint32_t index = 0; index < m_TableCount; ++index) PatchTable(index);
  return false;
}

// The list must stay in the main area, clear of the bad-block mark, and the target reads 200 entries.
uint32_t VoicemateScheme::ListedBadBlocksMax() const {
  return std::min(200u, (std::max(m_mainarea_sz_bytes, kBadBlocksAt) - kBadBlocksAt) / kWordBytes);
}

bool VoicemateScheme::CheckRoom(Dut dut) {
  if (BadBlocks(dut).Count() > ListedBadBlocksMax()) return FailForFullTable(dut);

  // The management page names the groups and pairs, so they need their room even when they are empty.
  bool groups_fit = GroupsEnd(dut) <= m_Layout.area_starts[0];
  for (uint32_t language = 0; language < m_LangCnt; ++language) {
    groups_fit &= m_LangBlk[dut][language][1] + kPair <= RegionStart(language) + kRegionSecondArea;
  }
  return !groups_fit && FailDut(dut, 1, "No room for the block groups on Skt%d", SocketOf(dut));
}

// Every entry is the byte address of a block, spare areas not counted, as a u32 BE:
//
//     0  "Voicemate2"
//    10  the first good block from 1 on; block 65
//        each group's start and, unless it is a single block, its end; the last group's end again
//        two areas' start and first good block; the third area's start
//        if there is a tail, its start and end
//   124  the code word of bytes 0-127, taken with these four erased
//   128  per language: both pairs, the second area's start and first two good blocks, the region's end
//   252  the code word of bytes 128-255, likewise
//   256  the bad blocks
void VoicemateScheme::ComposeManagementPage(Dut dut) {
  constexpr std::string_view kSignature = "Voicemate2";
  const BadBlockList bad = BadBlocks(dut);
  const Bytes page = m_pMgmtPage.BlankPage(dut);
  size_t at = kSignature.size();
  const auto put = [&](auto... blocks) {
    (PutBe32(page, std::exchange(at, at + kWordBytes), blocks * MainBlockBytes()), ...);
  };
  const auto close_section = [&](size_t start) {
    at = start + kSectionBytes;
    PutBe32(page, at - kWordBytes, tools_calculate_ecc(Slice(page, start, kSectionBytes)));
  };

  PutText(page, 0, kSignature);
  put(bad.GoodUp(kFirstArea), kGroupArea);
  for (size_t group = 0; group < m_Layout.group_sizes.size(); ++group) {
    put(m_DynBlk[dut][group]);
    if (m_Layout.group_sizes[group] > 1) put(m_DynBlk[dut][group] + m_Layout.group_sizes[group]);
  }
  const auto [first, second, third] = m_Layout.area_starts;
  put(GroupsEnd(dut), first, bad.GoodUp(first), second, bad.GoodUp(second), third);
  if (m_Layout.tail_blocks != 0) put(RegionStart(m_LangCnt), m_dev_blocks);
  close_section(0);

  for (uint32_t language = 0; language < m_LangCnt; ++language) {
    const auto& pairs = m_LangBlk[dut][language];
    const uint32_t area = RegionStart(language) + kRegionSecondArea;
    put(pairs[0], pairs[1], area, bad.GoodUp(area), bad.GoodUp(area, 1), RegionStart(language + 1));
  }
  close_section(kSectionBytes);

  for (uint32_t i = 0; i < std::min(bad.Count(), ListedBadBlocksMax()); ++i) put(bad[i].bad_blk);
}

// Both blocks are u32 BE words throughout, spare areas included; an erased word is not in use.
void VoicemateScheme::PatchTable(uint32_t index) {
  constexpr uint32_t kUnused = 0xFFFFFFFF;
  const uint32_t target = m_Tables[index].target;
  const ConstBytes table = m_Patched.AsRead(2 * index);
  for (size_t at = 0; at + kWordBytes <= table.size(); at += kWordBytes) {
    const uint32_t address = GetBe32(table, at);
    if (address == kUnused) continue;
    const uint32_t named = address / MainBlockBytes();
    const uint32_t meant = target != kNoBlock ? target : named;
    if (meant >= m_dev_blocks) Raise(ERR_BLOCK_MAP, "An address in the image lies beyond the device");

    const PerDut<uint32_t> phys = BlockNumTranslate(meant);
    for (const Dut dut : kAllDuts) {
      if (phys[dut] == named) continue;
      const Bytes word = Slice(m_Patched.Copy(2 * index, dut), at, kWordBytes);
      PutBe32(word, 0, address + (phys[dut] - named) * MainBlockBytes());
      PutBe32(m_Patched.Copy(2 * index + 1, dut), at, tools_calculate_ecc(word));
    }
  }
}

BadBlockMgr::PageData VoicemateScheme::PageDataGet(uint32_t blk, uint32_t page, ImagePageInfo& info) {
  if (page == 0 && (blk == 0 || blk == kGroupArea)) return m_pMgmtPage.Serve();
  for (uint32_t index = 0; index < m_TableCount; ++index) {
    if (blk == m_Tables[index].addresses) return m_Patched.Serve(2 * index, page);
    if (blk == m_Tables[index].codes) return m_Patched.Serve(2 * index + 1, page);
  }
  return BadBlockMgr::PageDataGet(blk, page, info);
}
