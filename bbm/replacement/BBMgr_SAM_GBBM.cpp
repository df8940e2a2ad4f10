#include "bbm/replacement/BBMgr_SAM_GBBM.h"

#include "bbm/Scheme.h"
#include "bbm/ecc/Hamming.h"
#include "bbm/replacement/RbaMapTable.h"

void BBMgr_Sam_GBBM::ReadLayout() {
  ReadRba(Missing::kIsZero);
  CheckLayout(m_image_blocks, m_dev_blocks);
  m_usUserBlkAmount = UserBlockCount(m_image_blocks);
}

//   0         the map table, little-endian
//   end - 10  the code of bytes 0-511, complemented
void BBMgr_Sam_GBBM::ComposeMap(Bytes page, BadBlockList bad) const {
  PutMapTable(MainArea(page), ByteOrder::kLittle, kMapTableVersion, bad, EveryBlock);
  PutBytes(page, page.size() - 10, EccGen3(page, true));
}

BB_SCHEME(BBMgr_SAM_GBBM, .id = 0x11, .name = "Samsung GBBM", .construct = ConstructScheme<BBMgr_Sam_GBBM>)
