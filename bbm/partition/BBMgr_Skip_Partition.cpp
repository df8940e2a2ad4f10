#include <algorithm>

#include "bbm/Scheme.h"
#include "bbm/SpecialMarks.h"
#include "bbm/partition/PagePartitionSkip.h"

namespace {

// Up to 28 partitions in ascending order. The blocks around them are not programmed either.
class BBMgr_SkipMPF : public PagePartitionSkip {
 public:
  using PagePartitionSkip::PagePartitionSkip;
  ~BBMgr_SkipMPF() override { dbgprintf("BBMgr_SkipMPF: dtor\n"); }

 private:
  uint32_t MaxPartitions() const override { return 28; }

  void SetSelection() override {
    for (const PartitionRange& partition : m_partitions) {
      if (partition.start > partition.end) Raise(ERR_GENERAL, kPartitionStartInvalid);
    }
    if (!std::ranges::is_sorted(m_partitions, {}, &PartitionRange::start)) {
      Raise(ERR_GENERAL, "Partitions must lie in ascending order.");
    }
    m_partitions.DeselectAllButImage(0, m_dev_blocks);
    PagePartitionSkip::SetSelection();
  }

  MarkTable MakeMarkTable() override { return MarksFromSettings(m_dev_word_size, m_mainarea_sz_bytes); }
};

}  // namespace

BB_SCHEME(BBMgr_Skip_Partition, .id = 0x42, .name = "Skip with Partition style",
          .construct = ConstructScheme<BBMgr_SkipMPF>)
