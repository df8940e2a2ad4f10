#include "bbm/xsr/SmdScheme.h"

#include "bbm/ecc/Hamming.h"

namespace xsr {
namespace {

constexpr size_t kEpiaTextBytes = 252;

constexpr PageRule kPagesWithEpia[] = {
    {{0, 1}, kAll, kSharedBlank},          //
    {2, 0, Pairs(kULockPCH, kEPIA)},       //
    {3, 0, Pairs(kULockPCHAlt, kEPIA)},    //
    {{2, 3}, 1, Pairs(kUBMP, kUBMPNext)},  //
    {4, 0, Pairs(kLockPCHD, kParti)},      //
    {4, 1, Pairs(kLBMP, kLBMPNext)},
};

constexpr Design kDesign = {
    .special = kGbbm22Blocks,
    .plans = {kGbbm22WholePages, kGbbm22DoubledPages, kGbbm22LargePages, kPagesWithEpia},
};

// Cuts the text to its field, or fills it up with zeros. A missing text is an empty one.
void PutTextSetting(Bytes record, size_t at, const char* name) {
  constexpr size_t kHostTextBytes = 257;
  char buffer[kHostTextBytes] = {};
  char* text = buffer;
  Host().SFStringGet(name, &text);
  PutText(record, at, {buffer, kEpiaTextBytes});
}

}  // namespace

SmdScheme::SmdScheme(const BB_SCHEME_PARAMS& params, uint32_t bb_mark_offset)
    : Gbbm22Scheme(params, bb_mark_offset, kDesign) {}

//     0  u32 LE     "EPIAID"
//     4  u32 LE     "EPIASize"
//     8  252 bytes  "EPIAInf1"
//   260  252 bytes  "EPIAInf2"
void SmdScheme::ReadOwnSettings() {
  PutLe32(m_EPIAPage, 0, SFValueGetPrivate("EPIAID"));
  PutLe32(m_EPIAPage, 4, SFValueGetPrivate("EPIASize"));
  PutTextSetting(m_EPIAPage, 8, "EPIAInf1");
  PutTextSetting(m_EPIAPage, 8 + kEpiaTextBytes, "EPIAInf2");
}

bool SmdScheme::FitsMaps(BadBlockList bad) const {
  const auto fits_one_sector = [&](BlockRange area) {
    return bad.CountIn(area.first, area.end) <= kMapEntriesPerSector;
  };
  if (bad.Count() > 2 * kMapEntriesPerSector) return false;
  // Small pages carry only the first sector of each map.
  return !IsSmall(RequirePageForm()) ||
         (fits_one_sector(m_reservoir.LockedArea()) && fits_one_sector(m_reservoir.UnlockedArea()));
}

void SmdScheme::ComposeSectors(const SectorSet& sectors, BadBlockList bad) const {
  Gbbm22Scheme::ComposeSectors(sectors, bad);
  PutBytes(sectors.Main(kEPIA), 0, m_EPIAPage);
}

// The code comes last: it covers the exchanged bytes, and is not exchanged itself.
void SmdScheme::FinishSectors(const SectorSet& sectors, PageForm form) const {
  Gbbm22Scheme::FinishSectors(sectors, form);
  if (!IsSmall(form)) sectors.PutCodes(EccGen_S);
}

}  // namespace xsr
