#include "bbm/Scheme.h"
#include "bbm/partition/MultiPartitionSkip.h"

namespace {

// Skips inside up to sixteen partitions. Its mark table has an entry for each spare byte.
class BBMgr_QualcommMPF : public MultiPartitionSkip {
 public:
  using MultiPartitionSkip::MultiPartitionSkip;
  ~BBMgr_QualcommMPF() override { dbgprintf("BBMgr_QualcommMPF: dtor\n"); }

 private:
  MarkTable MakeMarkTable() override {
    return MarksFromSettings(m_dev_word_size, m_mainarea_sz_bytes, m_spare_sz_bytes);
  }
  const char* SocketLabel(uint32_t) const override { return "SKT "; }
};

}  // namespace

BB_SCHEME(BBMgr_QualcommMPF, .id = 0x1A, .name = "Qualcomm Multiple Partition style",
          .construct = ConstructScheme<BBMgr_QualcommMPF>)
