#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"
#include "bbm/DutPages.h"
#include "bbm/xsr/XsrPages.h"

namespace xsr {

// All that is fixed about a scheme's reservoirs.
struct Design {
  SpecialBlocks special;
  PagePlans plans;
  Dialect dialect;
};

// The base of all XSR schemes: keeps each DUT's sectors from power-up on, and serves them as pages.
class XsrScheme : public BadBlockMgr {
 protected:
  // `design` must outlive the scheme.
  XsrScheme(const BB_SCHEME_PARAMS& params, uint32_t bb_mark_offset, const Design& design)
      : BadBlockMgr(params, bb_mark_offset), m_design(design) {}

  void TakeBuffers(uint32_t reservoirs = 1);
  // A DUT's sectors, erased: the start of composing them.
  SectorSet BlankSectors(Dut dut, uint32_t reservoir = 0) {
    return {m_sectors.BlankPage(dut, reservoir), m_design.dialect};
  }

  // The form of this device's pages. Raises ERR_CONFIG when there is none, or its sectors do not fit.
  PageForm RequirePageForm() const;
  // Whether the device's pages hold all that the plan of `form` puts into them.
  virtual bool HasRoomFor(PageForm form) const;
  // The usual addresses: the reservoir's first and last block.
  PageAddresses AddressesOf(const Reservoir& reservoir) const;
  // The last step of composing: makes up for a host that sends the high byte of a word first.
  void ExchangeForBus(const SectorSet& sectors) const;

  // Raises ERR_BLOCK_MAP for a block or page that the scheme does not program.
  void RequirePage(uint32_t blk, uint32_t page = 0);
  // A page of special block `k`, which is logical block `blk`. Raises ERR_CONFIG when there is no plan.
  PageData SpecialPage(uint32_t k, uint32_t blk, uint32_t page, ImagePageInfo& info, uint32_t reservoir = 0);
  // What lies under the sectors of an OverImage page; by default ImagePage.
  virtual ConstBytes PageUnderSectors(uint32_t blk, uint32_t page, const ImagePageInfo& info);

  const Design& m_design;
  DutPages m_ComposedPage;

 private:
  void LaySectors(Bytes page, const PageContent& content, const SectorSet& sectors) const;

  DutPages m_sectors;  // a SectorSet for each reservoir
  HostArray<uint8_t> m_BlankPage;
};

}  // namespace xsr
