#include "bbm/replacement/BBMgr_RBA.h"

#include "bbm/Scheme.h"
#include "bbm/ecc/Hamming.h"
#include "bbm/replacement/RbaMapTable.h"

bool BBMgrRBA::BMPBufferGenerate(Dut dut) {
  const BadBlockList bad = BadBlocks(dut);
  bool stop = false;
  if (bad.Contains(m_usRBAStartNo) && bad.Contains(m_usRBAStartNo + 1)) {
    stop |= FailDut(dut, 0, "Both blocks for map table are bad on DUT%d", dut + 1);
  }
  stop |= ReplaceFromRba(dut, kSetAside);
  stop |= CheckMapTableSize(dut);
  ComposeMap(m_MapPageBuf.BlankPage(dut), bad);
  return stop;
}

//   0        the map table, big-endian, with the number of entries
//   end - 3  the code of bytes 0-511, plain
void BBMgrRBA::ComposeMap(Bytes page, BadBlockList bad) const {
  PutMapTable(MainArea(page), ByteOrder::kBig, bad.Count(), bad, EveryBlock);
  PutBytes(page, page.size() - 3, EccGen3(page, false));
}

BB_SCHEME(BBMgr_RBA, .id = 0x02, .name = "Samsung RBA style", .construct = ConstructScheme<BBMgrRBA>)
