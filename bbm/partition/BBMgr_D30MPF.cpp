#include "bbm/Scheme.h"
#include "bbm/partition/MultiPartitionSkip.h"

namespace {

// Skips inside up to sixteen partitions. The marks are the low bytes of three spare words.
class BBMgr_D30MPF : public MultiPartitionSkip {
 public:
  using MultiPartitionSkip::MultiPartitionSkip;
  ~BBMgr_D30MPF() override { dbgprintf("BBMgr_D30MPF: dtor\n"); }

 private:
  PartitionRange ReadPartition(uint32_t number) override { return PartitionRange::Read("D30", number); }

  MarkTable MakeMarkTable() override {
    WholeWordMark(m_dev_word_size);  // only for its refusal of other buses
    return MarksAt({5, 14, 15}, BBMARK_LOW_AND);
  }
};

}  // namespace

BB_SCHEME(BBMgr_D30MPF, .id = 0x83, .name = "D30 Multiple Partition style",
          .construct = ConstructScheme<BBMgr_D30MPF>)
