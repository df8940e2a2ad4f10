#include "bbm/images/PatchedImageBlocks.h"

void PatchedImageBlocks::Open(uint32_t page_bytes, uint32_t pages) {
  void* base = nullptr;
  Host().ImageBufBaseGet(&base);
  if (base == nullptr) Raise(ERR_GENERAL, HostMemory::kExhausted);
  m_pImageBuf = static_cast<uint8_t*>(base);
  m_page_bytes = page_bytes;
  m_slot_bytes = page_bytes * pages;
  m_blocks = 0;
}

uint32_t PatchedImageBlocks::Add(uint64_t image_offset) {
  const uint32_t index = m_blocks++;
  Fill(Slot(index, 0), kErased);
  ImageBytesGet(image_offset, Slot(index, 0));
  return index;
}

void PatchedImageBlocks::Refresh() {
  for (uint32_t index = 0; index < m_blocks; ++index) {
    for (const Dut dut : kAllDuts) PutBytes(Copy(index, dut), 0, AsRead(index));
  }
}

BadBlockMgr::PageData PatchedImageBlocks::Serve(uint32_t index, uint32_t page) {
  return BadBlockMgr::PageData::Set(ForEachDut([&](Dut dut) { return ConstBytes(Page(index, dut, page)); }));
}

Bytes PatchedImageBlocks::Slot(uint32_t index, uint32_t version) const {
  constexpr size_t kVersions = 1 + kAllDuts.size();
  CHECK(index < m_blocks);
  return {m_pImageBuf + (index * kVersions + version) * m_slot_bytes, m_slot_bytes};
}
