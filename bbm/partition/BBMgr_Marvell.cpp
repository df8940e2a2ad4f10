#include "bbm/Scheme.h"
#include "bbm/partition/MultiPartitionSkip.h"

namespace {

// Skips inside up to sixteen partitions, with the small-page marks on pages of any size.
class BBMgr_Marvell : public MultiPartitionSkip {
 public:
  using MultiPartitionSkip::MultiPartitionSkip;
  ~BBMgr_Marvell() override { dbgprintf("BBMgr_Marvell: dtor\n"); }

 private:
  void CommitSelection() override {}
  MarkTable MakeMarkTable() override { return SmallPageMarks(m_dev_word_size); }
};

}  // namespace

BB_SCHEME(BBMgr_Marvell, .id = 0x69, .name = "Marvell File System",
          .construct = ConstructScheme<BBMgr_Marvell>)
