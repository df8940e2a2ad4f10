#include "bbm/Scheme.h"
#include "bbm/partition/BBMgr_GenericMPF.h"

namespace {

// For a NAND controller that lays its own sectors over a page, and so looks for the mark elsewhere than the
// factory put it. Zeroing the bad blocks marks them for both.
class BBMgr_NFC_ECC_Multiple_Parition : public BBMgr_GenericMPF {
 public:
  using BBMgr_GenericMPF::BBMgr_GenericMPF;

  bool FillBadBlocksWithZeros() override { return true; }

 private:
  MarkTable MakeMarkTable() override { return NfcMarks(m_dev_word_size); }
};

}  // namespace

BB_SCHEME(BBMgr_NFC_ECC_Multiple_Partition, .id = 0x81, .name = "NFC MPF",
          .construct = ConstructScheme<BBMgr_NFC_ECC_Multiple_Parition>)
