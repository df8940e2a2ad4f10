#include "bbm/BlankPageRule.h"
#include "bbm/Scheme.h"
#include "bbm/partition/MultiPartitionSkip.h"

namespace {

// Skips inside up to sixteen partitions, and leaves the image's blank pages unprogrammed.
class BBMgr_SkipMPF_MLC : public MultiPartitionSkip {
 public:
  using MultiPartitionSkip::MultiPartitionSkip;
  ~BBMgr_SkipMPF_MLC() override { dbgprintf("BBMgr_SkipMPF_MLC: dtor\n"); }

  PageData PageDataGet(uint32_t blk, uint32_t page, ImagePageInfo& info) override {
    const Bytes data = ImagePage(blk, page, info);
    return WithholdBlankPage(data, blk, page) ? PageData::None() : PageData::Gang(data);
  }

 private:
  MarkTable MakeMarkTable() override { return MarksFromSettings(m_dev_word_size, m_mainarea_sz_bytes); }
};

}  // namespace

BB_SCHEME(BBMgr_SkipMPF_MLC, .id = 0x99, .name = "Multiple Parition Skip for MLC",
          .construct = ConstructScheme<BBMgr_SkipMPF_MLC>)
