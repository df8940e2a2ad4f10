#include <algorithm>

#include "bbm/BootBlockCheck.h"
#include "bbm/Scheme.h"
#include "bbm/SpecialMarks.h"
#include "bbm/ecc/Hamming.h"
#include "bbm/images/CustomerLayout.h"
#include "bbm/skip/BBMgr_Skip.h"

namespace {

// Skips bad blocks behind the first three good ones, which belong to the file system. Programming checks
// that each image page carries its codes: EccGen_S of sector i in spare bytes 11 + 3i to 13 + 3i.
class BBMgr_CABS_EMP : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BBMgr_Skip;
  using BBMgr_Skip::BlockNumTranslate;
  ~BBMgr_CABS_EMP() override { dbgprintf("BBMgr_CABS_EMP:\tdtor\n"); }

  void Initialize() override {
    BadBlockMgr::Initialize();
    RequireKnownBusWidth(m_dev_word_size, "device\tdata width specified niether 16\tnor\t8!?");
    RequireLayoutFits(m_mainarea_sz_bytes >= kSectors * kEccSectorBytes &&
                      m_spare_sz_bytes >= CodeOffset(kSectors));
  }

  MarkCodes GetSpecialBBmark() override {
    static constexpr SPECIAL_BBMARK_E kCodes[] = {BBMARK_LOW_OR, BBMARK_LOW_OR, BBMARK_SKIP, BBMARK_SKIP,
                                                  BBMARK_SKIP,   BBMARK_LOW_OR, BBMARK_END};
    return kCodes;
  }

  bool BadBlocksReadNotify() override {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    bool stop = false;
    for (const Dut dut : kAllDuts) stop |= FailForBadBootBlocks(dut, BadBlocks(dut));
    return stop;
  }

  PerDut<uint32_t> BlockNumTranslate(uint32_t logical) override {
    return BlockNumTranslate(logical + kFileSystemBlocks, 0);
  }

  PageData PageDataGet(uint32_t blk, uint32_t page, ImagePageInfo& info) override {
    const Bytes image = ImagePage(blk, page, info);
    if (CurrentOperation() == HOST_OP_PROGRAM && !CompareSpareValue(MainArea(image), SpareArea(image))) {
      Raise(ERR_GENERAL,
            Format("\tECC\tvalue does not match with data file\ton blk:%d, page:%d\n", blk, page));
    }
    return PageData::Gang(image);
  }

 private:
  static constexpr uint32_t kFileSystemBlocks = 3;
  static constexpr uint32_t kSectors = 4;

  static constexpr size_t CodeOffset(uint32_t sector) { return 11 + sector * sizeof(Ecc3); }

  static bool CompareSpareValue(ConstBytes data, ConstBytes spare) {
    for (uint32_t sector = 0; sector < kSectors; ++sector) {
      const ConstBytes stored = ConstSlice(spare, CodeOffset(sector), sizeof(Ecc3));
      if (!std::ranges::equal(stored, EccGen_S(EccSector(data, sector)))) return false;
    }
    return true;
  }
};

}  // namespace

BB_SCHEME(BBMgr_CABS_EMP, .id = 0x79, .name = "Skip with CABS File System",
          .construct = ConstructScheme<BBMgr_CABS_EMP>)
