// Pages that a scheme composes for each socket, in host memory.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"

class DutPages {
 public:
  // Takes `pages` erased pages for each DUT; raises ERR_GENERAL with `message` when the host has no room.
  void Take(uint32_t page_bytes, uint32_t pages = 1, const char* message = HostMemory::kExhausted,
            Where where = Where::current()) {
    m_page_bytes = page_bytes;
    for (auto& buffer : m_buffers) buffer.Take(uint64_t{page_bytes} * pages, kErased, message, where);
  }

  Bytes Page(Dut dut, uint32_t page = 0) {
    return Slice(m_buffers[dut], size_t{page} * m_page_bytes, m_page_bytes);
  }
  // The page, erased first: the start of composing it.
  Bytes BlankPage(Dut dut, uint32_t page = 0) {
    Fill(Page(dut, page), kErased);
    return Page(dut, page);
  }
  // All of a DUT's pages, one after the other.
  Bytes All(Dut dut) { return m_buffers[dut]; }
  void Erase() {
    for (auto& buffer : m_buffers) buffer.Fill(kErased);
  }

  // The answer to PageDataGet: each DUT gets its own `page`.
  BadBlockMgr::PageData Serve(uint32_t page = 0) {
    return BadBlockMgr::PageData::Set(ForEachDut([&](Dut dut) { return ConstBytes(Page(dut, page)); }));
  }
  // The same for a copy of `image` that patch(copy, dut) has changed.
  template <class Patch>
  BadBlockMgr::PageData ServePatched(ConstBytes image, Patch patch) {
    for (const Dut dut : kAllDuts) {
      PutBytes(Page(dut), 0, image);
      patch(Page(dut), dut);
    }
    return Serve();
  }

 private:
  PerDut<HostArray<uint8_t>> m_buffers;
  uint32_t m_page_bytes = 0;
};
