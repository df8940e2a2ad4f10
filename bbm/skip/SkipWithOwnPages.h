#pragma once

#include "bbm/DutPages.h"
#include "bbm/skip/BBMgr_Skip.h"

// Plain skipping, with a few pages of the image replaced or patched for each socket.
class SkipWithOwnPages : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BBMgr_Skip;

  void Initialize() override {
    m_pPageBuf.Take(m_page_sz_bytes, 1, NoMemoryText());
    BBMgr_Skip::Initialize();
  }

  PageData PageDataGet(uint32_t blk, uint32_t page, ImagePageInfo& info) override {
    if (!IsOwnPage(blk, page)) return BBMgr_Skip::PageDataGet(blk, page, info);
    const auto compose = [&](Bytes out, Dut dut) { ComposePage(out, dut, page); };
    if (PatchesImage()) return m_pPageBuf.ServePatched(ImagePage(blk, page, info), compose);
    for (const Dut dut : kAllDuts) compose(m_pPageBuf.BlankPage(dut), dut);
    return m_pPageBuf.Serve();
  }

 protected:
  virtual bool IsOwnPage(uint32_t blk, uint32_t page) = 0;
  // Fills in one DUT's own page, which arrives erased or, with PatchesImage, as the image has it.
  virtual void ComposePage(Bytes out, Dut dut, uint32_t page) = 0;
  virtual bool PatchesImage() const { return false; }
  // The message for a host that has no room for the pages.
  virtual const char* NoMemoryText() const { return HostMemory::kExhausted; }

 private:
  DutPages m_pPageBuf;
};
