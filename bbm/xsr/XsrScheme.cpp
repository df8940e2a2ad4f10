#include "bbm/xsr/XsrScheme.h"

namespace xsr {
namespace {

constexpr char kUnderDevelopment[] = "Under development.";
constexpr char kNoSpareLayout[] = "Not defined spare area.";

PageContent ContentOf(PagePlan plan, uint32_t k, uint32_t page) {
  for (const PageRule& rule : plan) {
    if (rule.special_blocks.Contains(k) && rule.pages.Contains(page)) return rule.content;
  }
  return {};
}

[[noreturn]] void RefuseSpareArea(uint32_t main_words) {
  dbgprintf("m_page_size = %d\n", main_words);
  Raise(ERR_CONFIG, kNoSpareLayout);
}

PageForm FormOf(uint32_t main_words, uint32_t width) {
  switch (main_words) {
    case 256: Raise(ERR_CONFIG, kUnderDevelopment);
    case kSmallPageWords: return width == 8 ? PageForm::k512x8 : PageForm::k512x16;
    case 1024: return PageForm::k1024;
    case 2048: return PageForm::k2048;
    default: RefuseSpareArea(main_words);
  }
}

}  // namespace

void XsrScheme::TakeBuffers(uint32_t reservoirs) {
  m_sectors.Take(SectorSet::kBytes, reservoirs);
  m_ComposedPage.Take(m_page_sz_bytes);
  m_BlankPage.Take(m_page_sz_bytes, kErased);
}

PageForm XsrScheme::RequirePageForm() const {
  const PageForm form = FormOf(m_page_size, m_dev_width);
  if (!m_design.plans.For(form).empty() && !HasRoomFor(form)) RefuseSpareArea(m_page_size);
  return form;
}

bool XsrScheme::HasRoomFor(PageForm form) const {
  const size_t sectors = IsSmall(form) ? m_dev_word_size : kSectorsPerLargePage;
  return m_mainarea_sz_bytes >= sectors * kSectorMainBytes && m_spare_sz_bytes >= sectors * kSectorSpareBytes;
}

PageAddresses XsrScheme::AddressesOf(const Reservoir& reservoir) const {
  const uint32_t first_page = reservoir.m_usRBAStartNo * m_pages_per_block;
  return {.unlocked_pcb = first_page,
          .locked_pcb = (reservoir.End() - 1) * m_pages_per_block,
          .unlocked_map = first_page + 2};
}

void XsrScheme::ExchangeForBus(const SectorSet& sectors) const {
  if (m_dev_word_size == 2 && !HostSwapsBytes()) sectors.ExchangeAll();
}

void XsrScheme::RequirePage(uint32_t blk, uint32_t page) {
  if (blk >= NumBlocksProgGet() || page >= m_pages_per_block) Raise(ERR_BLOCK_MAP);
}

BadBlockMgr::PageData XsrScheme::SpecialPage(uint32_t k, uint32_t blk, uint32_t page, ImagePageInfo& info,
                                             uint32_t reservoir) {
  using Base = PageContent::Base;
  const PagePlan plan = m_design.plans.For(RequirePageForm());
  if (plan.empty()) Raise(ERR_CONFIG, kUnderDevelopment);

  const PageContent content = ContentOf(plan, k, page);
  if (content.base == Base::kSharedBlank) return PageData::Gang(m_BlankPage);
  if (content.base == Base::kPlainImage) return BadBlockMgr::PageDataGet(blk, page, info);

  const ConstBytes under = content.base == Base::kImage ? PageUnderSectors(blk, page, info) : m_BlankPage;
  return m_ComposedPage.ServePatched(under, [&](Bytes copy, Dut dut) {
    LaySectors(copy, content, {m_sectors.Page(dut, reservoir), m_design.dialect});
  });
}

ConstBytes XsrScheme::PageUnderSectors(uint32_t blk, uint32_t page, const ImagePageInfo& info) {
  return ImagePage(blk, page, info);
}

void XsrScheme::LaySectors(Bytes page, const PageContent& content, const SectorSet& sectors) const {
  const size_t spares_at =
      content.four_sectors ? kSectorsPerLargePage * kSectorMainBytes : m_mainarea_sz_bytes;
  for (size_t place = 0; place < content.sectors.size(); ++place) {
    const Sector sector = content.sectors[place];
    if (sector == kNoSector) continue;
    PutBytes(page, place * kSectorMainBytes, sectors.Main(sector));
    PutBytes(page, spares_at + place * kSectorSpareBytes, sectors.Spare(sector));
  }
}

}  // namespace xsr
