#include "bbm/images/FlashFxMap.h"

FlashFxMap::FlashFxMap(const FlashFxFormat& format, uint32_t top_block)
    : m_format(format), m_top_block(top_block) {
  m_entries.Take(EntriesIn(format.map_bytes), kFree, "Malloc is not successful.");
}

void FlashFxMap::Set(uint32_t block, uint32_t entry) {
  const uint32_t index = m_top_block - block;
  if (index < m_entries.size()) {
    m_entries[index] = entry;
  } else {
    m_overflowed = true;
  }
}

void FlashFxMap::SetCopies(uint32_t lower) {
  for (uint32_t copy = 0; copy < kCopies; ++copy) Set(lower + copy, kMapCopy);
}

// The top bit of each field marked * gives it odd parity.
//
//    0  8 bytes      signature
//    8  u32 LE *     data blocks
//   12  u16 LE *     block size
//   14  u16          0x0000 in copy 0, 0xFFFF in copy 1
//   16  6 bytes      bytes 8-13 again
//   22  u16 LE       page size
//   26  2 x u16 LE * reserve blocks, twice, in the formats that name them
//   32  u32 LE       entry, once per block from the top down
void FlashFxMap::Compose(Bytes page, uint32_t copy) const {
  static constexpr uint8_t kSignature[] = {0xDB, 0xC0, 0x95, 0x77, 0x7A, 0x5C, 0xF7, 0x2C};
  PutBytes(page, 0, kSignature);
  for (const size_t at : {8, 16}) {
    PutLe32(page, at, InsertParityBit(m_format.data_blocks, 31));
    PutLe16(page, at + 4, InsertParityBit(m_format.block_size, 15));
  }
  PutLe16(page, 14, copy == 0 ? 0x0000 : 0xFFFF);
  PutLe16(page, 22, m_format.page_size);
  if (m_format.reserve_blocks) {
    for (const size_t at : {26, 28}) PutLe16(page, at, InsertParityBit(*m_format.reserve_blocks, 15));
  }
  for (uint32_t i = 0; i < m_entries.size(); ++i) PutLe32(page, kHeaderBytes + i * kEntryBytes, m_entries[i]);
  if (m_format.swapped) SwapBytes16(Slice(page, 0, m_format.map_bytes));
}
