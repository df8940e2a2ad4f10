#include "bbm/partition/BBMgr_GenericMPF.h"

#include "bbm/Scheme.h"

BBMgr_GenericMPF::~BBMgr_GenericMPF() { dbgprintf("BBMgr_GenericMPF: dtor\n"); }

MarkTable BBMgr_GenericMPF::MakeMarkTable() {
  return HasSmallPages() ? SmallPageMarks(m_dev_word_size) : MarkTable();
}

BB_SCHEME(BBMgr_GenericMPF, .id = 0x74, .name = "Generic Multiple Partition",
          .construct = ConstructScheme<BBMgr_GenericMPF>)
