#include <algorithm>

#include "bbm/Scheme.h"
#include "bbm/ecc/Hamming.h"
#include "bbm/replacement/BBMgr_RBA.h"

namespace {

// Programs the image where it lies, replaces its bad blocks from the whole RBA, and writes no map. Page 0 of
// block 48 gets the complemented code of its first 512 bytes in spare bytes 6 to 8.
class BBMgrRBA_No_Map_DUV : public BBMgrRBA {
 public:
  using BBMgrRBA::BBMgrRBA;
  ~BBMgrRBA_No_Map_DUV() override { dbgprintf("BBMgrRBA_No_Map_DUV: dtor\n"); }

  void Initialize() override {
    m_max_bad_blocks = kMaxBadBlocks;
    BadBlockMgr::Initialize();
    m_Blk48PageBuf.Take(m_page_sz_bytes, kErased, "Allocation of FS map Failed.");
    ReadLayout();
    if (m_usRBAStartNo < NumBlocksProgGet()) Raise(ERR_GENERAL, "RBA area overlaps the image blocks.");
    RequirePageSize();
    LimitUserData(m_usUserBlkAmount);
    UserDataSizeCheck(ImageOffset(NumBlocksProgGet()));  // less, with an RBA of under 35 blocks
  }

  PerDut<uint32_t> BlockNumTranslate(uint32_t logical) override { return Replaced(logical); }
  // On a device of under 35 blocks the difference wraps, and only the image counts.
  uint32_t NumBlocksProgGet() override { return std::min(m_image_blocks, m_dev_blocks - kMaxBadBlocks); }
  uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }

  PageData PageDataGet(uint32_t blk, uint32_t page, ImagePageInfo& info) override {
    const ConstBytes image = ImagePage(blk, page, info);
    if (blk != kCodedBlock || page != 0) return PageData::Gang(image);
    PutBytes(m_Blk48PageBuf, 0, image);
    PutBytes(SpareArea(m_Blk48PageBuf), kCodeAt, EccGen3(image, true));
    return PageData::Set(SameOnAllDuts<ConstBytes>(m_Blk48PageBuf));
  }

 private:
  static constexpr uint32_t kMaxBadBlocks = 35;
  static constexpr uint32_t kCodedBlock = 48;
  static constexpr uint32_t kCodeAt = 6;

  bool BMPBufferGenerate(Dut dut) override {
    const bool stop = ReplaceFromRba(dut, 0);
    const BadBlockList bad = BadBlocks(dut);
    for (uint32_t k = 0; k < bad.Count(); ++k) {
      dbgprintf("usBlkCnt = %d; usBlkReplace = %d\n", k, bad[k].repl_blk);
    }
    return stop;
  }

  HostArray<uint8_t> m_Blk48PageBuf;
};

}  // namespace

BB_SCHEME(BBMgr_RBA_DUV, .id = 0x3D, .name = "DUV RBA No Map style",
          .construct = ConstructScheme<BBMgrRBA_No_Map_DUV>)
