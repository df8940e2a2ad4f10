#include "bbm/skip/SkipWithListBlock.h"

#include <algorithm>

#include "bbm/DeviceChecks.h"

namespace {

constexpr uint32_t kCountAt = 16;

}  // namespace

void SkipWithListBlock::Initialize() {
  SkipWithOwnPages::Initialize();
  m_BlocksOffset = SettingOr(m_spec_func_offset, 0);
  if (uint64_t{m_BlocksOffset} + m_max_bad_blocks >= m_dev_blocks) {
    Raise(ERR_GENERAL, "'device blocks offset' leaves no block for the image");
  }
  if (m_BlocksOffset == 0) RequireRoom(m_page_sz_bytes, EntriesAt(), "the bad block list");
}

PerDut<uint32_t> SkipWithListBlock::BlockNumTranslate(uint32_t logical) {
  return BlockNumTranslate_Skip(IsListBlock(logical) ? 0 : logical + m_BlocksOffset + 1, 0);
}

uint32_t SkipWithListBlock::NumBlocksProgGet() { return NumBlocksReadGet() + (m_BlocksOffset == 0 ? 1 : 0); }

uint32_t SkipWithListBlock::NumBlocksReadGet() { return std::min(m_image_blocks, Capacity()); }

BadBlockMgr::PageData SkipWithListBlock::PageDataGet(uint32_t blk, uint32_t page, ImagePageInfo& info) {
  if (blk > NumBlocksProgGet() || page > m_pages_per_block) Raise(ERR_BLOCK_MAP);
  return SkipWithOwnPages::PageDataGet(blk, page, info);
}

uint32_t SkipWithListBlock::EntriesAt() const { return kCountAt + Layout().count_bytes + 2; }

// Every page of the list block:
//
//         0  16 bytes      the tag, filled up with 0xFF
//        16  u8 or u16 LE  number of bad blocks + 1
//  17 or 18  u16           0
//  19 or 20  u16 LE        an entry per bad block, as far as the page reaches
void SkipWithListBlock::ComposePage(Bytes out, Dut dut, uint32_t) {
  const ListFormat format = Layout();
  const BadBlockList bad = BadBlocks(dut);
  PutText(out, 0, format.tag);
  PutNumber(out, kCountAt, format.count_bytes, ByteOrder::kLittle, bad.Count() + 1);
  PutLe16(out, kCountAt + format.count_bytes, 0);

  const Bytes entries = out.subspan(EntriesAt());
  for (uint32_t i = 0; i < bad.Count() && i < entries.size() / 2; ++i) {
    PutLe16(entries, 2 * i, Entry(bad[i].bad_blk));
  }
}
