// The other direction of the scan: a page that is programmed must not make its block look bad.
#include "algorithm/MarkCode.h"
#include "algorithm/StdNand.h"

DutMask StdNand::CheckImageBadBlkmark(const Page& page, const ImagePageInfo& info) {
  bool is_mark_page = false;
  for (uint32_t j = 0; j < GetBBMarkPages(page.blk); ++j) {
    is_mark_page |= GetRealBBMarkPage(page.blk, j) == page.page;
  }
  if (!is_mark_page || page.words <= m_MainWords) return 0;

  const bool special = m_bb_mgr_p->HasSpecialBBmark();
  DutMask marking = 0;
  for (const Dut dut : kAllDuts) {
    if (page.data.dut[dut].empty() || (page.IsGang() ? dut != 0 : !IsActive(dut))) continue;
    const std::optional<MarkRejection> rejection = RejectionOf(page, dut, special);
    if (!rejection) continue;
    if (rejection->before) Host().EvtLogPost(*rejection->before);
    Host().EvtLogPost(rejection->message);
    if (page.IsGang() || IsImagePageRejected(page, info, special)) Raise(ERR_GENERAL, rejection->message);
    marking |= DutBit(dut);
  }
  return marking;
}

// Whether the image's own page, where the chunk holds it, would make the block look bad on any DUT.
bool StdNand::IsImagePageRejected(const Page& page, const ImagePageInfo& info, bool special) const {
  const uint64_t at = (uint64_t{page.blk} * m_PagesPerBlock + page.page) * m_PageBytes;
  const Bytes chunk = info.Bytes();
  if (at < info.imageOffset || at - info.imageOffset + m_PageBytes > chunk.size()) return false;
  const Page image = {page.blk, page.page, page.words,
                      BadBlockMgr::PageData::Gang(chunk.subspan(at - info.imageOffset, m_PageBytes)),
                      kEveryDut};
  return RejectionOf(image, 0, special).has_value();
}

std::optional<StdNand::MarkRejection> StdNand::RejectionOf(const Page& page, Dut dut, bool special) const {
  const BusWords words = WordsOf(page.data.dut[dut], page.words);
  if (special || HasSmall16BitPages(page.words)) {
    const auto i = RejectingCode(words, special ? m_bb_mgr_p->GetSpecialBBmark() : SmallPageMarkCodes());
    if (!i) return std::nullopt;
    Text message = Format("Datafile has invalid bad block mark: blk=%d, page=%d ", page.blk, page.page);
    if (!page.IsGang()) message.Append("skt=%d ", dut);
    return MarkRejection{.message = message.Append("BBmark != NULL i =  %d\n", *i)};
  }
  if ((SpareWordOf(words, m_BadBlkmarkOffset) | MarkCompareMask()) == kErasedWord) return std::nullopt;
  const bool half_word = m_DataWidth == 16 && m_bUse8BitBadBlockMarking;
  const uint32_t mark_byte = half_word ? 2 * m_BadBlkmarkOffset + (HostSwapsBytes() ? 1 : 0) : 0;
  return MarkRejection{
      .before = Format("Datafile has invalid bad block mark: blk=%d, page=%d\n", page.blk, page.page),
      .message = Format("m_DataWidth = %d, m_bUse8BitBadBlockMarking = %d, adjustedBBMarkOffset = %d, "
                        "m_BadBlkmarkOffset = %d\n",
                        m_DataWidth, m_bUse8BitBadBlockMarking, mark_byte, m_BadBlkmarkOffset)};
}

// A spare word as it will be on the device. The byte of an 8-bit bus stands for both halves.
uint16_t StdNand::SpareWordOf(BusWords page, uint32_t index) const {
  if (m_MainWords + index >= page.size()) return kErasedWord;
  const uint16_t word = page[m_MainWords + index];
  return m_DataWidth == 8 ? word << 8 | word : word;
}

// The index of the code at which the page counts as marked; nothing when it does not.
std::optional<uint32_t> StdNand::RejectingCode(BusWords page, MarkCodes codes) const {
  const MarkCodes within = WithinSpare(codes, m_SpareWords);
  bool or_seen = false;
  for (uint32_t i = 0; i < within.size(); ++i) {
    const std::optional<MarkCompare> compare = CompareOf(within[i]);
    if (!compare) continue;
    const bool erased = (SpareWordOf(page, i) | compare->ignored_bits) == kErasedWord;
    if (compare->is_and && erased) return std::nullopt;
    if (!compare->is_and && !erased) return i;
    or_seen |= !compare->is_and;
  }
  return or_seen ? std::nullopt : std::optional<uint32_t>(BeforeEnd(codes).size());
}
