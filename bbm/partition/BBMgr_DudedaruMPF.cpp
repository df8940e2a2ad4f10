#include "bbm/Scheme.h"
#include "bbm/partition/MultiPartitionSkip.h"

namespace {

// Skips inside up to sixteen partitions. On large pages the marks are spare word 0 and the two words
// from byte 52 on.
class BBMgr_DudedaruMPF : public MultiPartitionSkip {
 public:
  using MultiPartitionSkip::MultiPartitionSkip;
  ~BBMgr_DudedaruMPF() override { dbgprintf("BBMgr_DudedaruMPF: dtor\n"); }

  bool HasSpecialBBmark() override { return !HasSmallPages(); }

 private:
  PartitionRange ReadPartition(uint32_t number) override { return PartitionRange::Read("IMP", number); }

  MarkTable MakeMarkTable() override {
    const SPECIAL_BBMARK_E code = WholeWordMark(m_dev_word_size);
    const uint32_t word = 52 / m_dev_word_size;
    return MarksAt({0, word, word + 1}, code);
  }
};

}  // namespace

BB_SCHEME(BBMgr_DudedaruMPF, .id = 0x88, .name = "Dudedaru Multiple Partitions style",
          .construct = ConstructScheme<BBMgr_DudedaruMPF>)
