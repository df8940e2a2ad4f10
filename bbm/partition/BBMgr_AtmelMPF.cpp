#include "bbm/Scheme.h"
#include "bbm/partition/MultiPartitionSkip.h"

namespace {

// Skips inside up to sixteen partitions, with marks that the settings may extend.
class BBMgr_AtmelMPF : public MultiPartitionSkip {
 public:
  using MultiPartitionSkip::MultiPartitionSkip;
  ~BBMgr_AtmelMPF() override { dbgprintf("BBMgr_AtmelMPF: dtor\n"); }

 private:
  MarkTable MakeMarkTable() override { return MarksFromSettings(m_dev_word_size, m_mainarea_sz_bytes); }
};

}  // namespace

BB_SCHEME(BBMgr_AtmelMPF, .id = 0x9F, .name = "Multiple Partition Skip style",
          .construct = ConstructScheme<BBMgr_AtmelMPF>)
