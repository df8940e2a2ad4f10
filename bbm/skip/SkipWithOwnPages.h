#pragma once

#include "bbm/DutPages.h"
#include "bbm/skip/BBMgr_Skip.h"

// Plain skipping, with a few pages of the image replaced by pages that are composed for each socket.
class SkipWithOwnPages : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BBMgr_Skip;

  void Initialize() override {
    m_pPageBuf.Take(m_page_sz_bytes);
    BBMgr_Skip::Initialize();
  }

  PageData PageDataGet(uint32_t blk, uint32_t page, ImagePageInfo& info) override {
    if (!IsOwnPage(blk, page)) return BBMgr_Skip::PageDataGet(blk, page, info);
    for (const Dut dut : kAllDuts) ComposePage(m_pPageBuf.BlankPage(dut), dut, page);
    return m_pPageBuf.Serve();
  }

 protected:
  virtual bool IsOwnPage(uint32_t blk, uint32_t page) = 0;
  // Fills in one DUT's own page, which arrives erased.
  virtual void ComposePage(Bytes out, Dut dut, uint32_t page) = 0;

 private:
  DutPages m_pPageBuf;
};
