#include "bbm/Scheme.h"
#include "bbm/partition/PagePartitionSkip.h"

namespace {

// Up to sixteen partitions. The boot ROM tries the blocks of the first one in turn, so each of them gets a
// copy of image block 0, but for one spare.
class BBMgr_SkipMPF_OMAP : public PagePartitionSkip {
 public:
  using PagePartitionSkip::PagePartitionSkip;
  ~BBMgr_SkipMPF_OMAP() override { dbgprintf("BBMgr_SkipMPF_OMAP: dtor\n"); }

  void Initialize() override {
    PagePartitionSkip::Initialize();
    void* buffer = nullptr;
    Host().ImageBufBaseGet(&buffer);
    if (buffer == nullptr) Raise(ERR_GENERAL, HostMemory::kExhausted);
    m_pImageBase = {static_cast<uint8_t*>(buffer), BlockBytes()};
    Fill(m_pImageBase, kErased);  // the image may end inside its first block
    ImageBytesGet(0, m_pImageBase);
  }

  PageData PageDataGet(uint32_t blk, uint32_t page, ImagePageInfo& info) override {
    if (!GetsBootCopy(blk)) return PagePartitionSkip::PageDataGet(blk, page, info);
    return PageData::Set(SameOnAllDuts(ConstSlice(m_pImageBase, page * m_page_sz_bytes, m_page_sz_bytes)));
  }

 private:
  void SetSelection() override {
    if (m_partitions.size() == 0) {
      Raise(ERR_GENERAL, "SMP Partition Number is 0: there is no boot partition.");
    }
    PartitionRange& boot = m_partitions[0];
    boot.length = boot.Size() - 1;
    SelectBlocks(boot.start, boot.ImageEnd(), true);
    PagePartitionSkip::SetSelection();
  }

  // The spare is left out, since the next partition may start in that very block.
  bool GetsBootCopy(uint32_t blk) { return blk < m_partitions[0].ImageEnd(); }

  Bytes m_pImageBase;  // image block 0, in the host's work buffer
};

}  // namespace

BB_SCHEME(BBMgr_Skip_Partition_OMAP_boot, .id = 0x78, .name = "Skip with Partition style",
          .construct = ConstructScheme<BBMgr_SkipMPF_OMAP>)
