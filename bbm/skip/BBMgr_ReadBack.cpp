#include <algorithm>

#include "bbm/Scheme.h"

namespace {

// Reads a window of the chip block for block, without skipping and without any limit on bad blocks. Blocks
// outside the window get no data; nor, unless the job asks for it, does a block that is bad on any socket.
class BBMgr_ReadBack : public BadBlockMgr {
 public:
  using BadBlockMgr::BadBlockMgr;
  ~BBMgr_ReadBack() override { dbgprintf("BBMgr_ReadBack: dtor\n"); }

  void Initialize() override {
    PostWarning();
    BadBlockMgr::Initialize();
    m_ReadBadBlocks = SettingOr("BBM RB: Read Bad Blocks", 0) != 0;
    m_MoveBlocks = SettingOr("BBM RB: Move Read Blocks", 0) != 0;
    ReadWindow();
    ReadMarkStyle();
    PostSummary();
  }

  PerDut<uint32_t> BlockNumTranslate(uint32_t logical) override {
    const uint32_t blk = ChipBlock(logical);
    return ForEachDut([&](Dut dut) {
      if (!Avoids(dut, blk)) return blk;
      dbgprintf("BlockNumTranslate Bad block at dut #%d, block #%d\n", dut, blk);
      return uint32_t{0};
    });
  }
  uint32_t NumBlocksProgGet() override { return m_MoveBlocks ? m_TotalBlocks : BlocksInPlace(); }
  uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }

  PageData PageDataGet(uint32_t blk, uint32_t page, ImagePageInfo& info) override {
    return PageData::Gang(PageDataGetRead(blk, page, info));
  }

  Bytes PageDataGetRead(uint32_t blk, uint32_t page, ImagePageInfo& info) override {
    const Bytes place = ImagePage(blk, page, info);
    const uint32_t chip_blk = ChipBlock(blk);
    if (chip_blk < m_StartBlock || chip_blk - m_StartBlock >= m_TotalBlocks) {
      if (page == 0) dbgprintf("PageDataGetRead Block #%d over range %c\n", blk, m_MoveBlocks ? 'B' : 'A');
      return {};
    }
    for (const Dut dut : kAllDuts) {
      if (!Avoids(dut, chip_blk)) continue;
      if (page == 0) dbgprintf("PageDataGetRead Bad block at dut #%d, block #%d\n", dut, chip_blk);
      return {};
    }
    return place;
  }

  // The lists end one entry beyond the limit, which does not apply here. The bitmap has every bad block.
  int ReportBackBadBlock(BadBlockInfo bitmap) override {
    m_BadBlockInfo = bitmap;
    return 0;
  }
  bool BadBlocksReadNotify() override { return false; }
  MarkCodes GetSpecialBBmark() override { return m_pMarkTable.Codes(); }

 private:
  uint32_t BlocksInPlace() const { return std::min(m_dev_blocks, m_image_blocks); }
  uint32_t ChipBlock(uint32_t logical) const { return m_MoveBlocks ? logical + m_StartBlock : logical; }
  bool Avoids(Dut dut, uint32_t chip_blk) const {
    return !m_ReadBadBlocks && chip_blk < m_BadBlockInfo.size() && HasDut(m_BadBlockInfo[chip_blk], dut);
  }

  // A start out of range becomes 0, and a size out of range all that is left.
  void ReadWindow() {
    const uint32_t end = m_MoveBlocks ? m_dev_blocks : BlocksInPlace();
    const uint32_t start = SettingOr("BBM RB: Read Chip Blocks From", 0);
    m_StartBlock = start < end ? start : 0;

    const uint32_t most = std::min(end - m_StartBlock, m_image_blocks);
    if (const auto total = Setting("BBM RB: Total Read Blocks")) {
      m_TotalBlocks = *total != 0 ? std::min(*total, most) : most;
    } else {
      m_TotalBlocks = m_MoveBlocks ? most : end;  // in place, NumBlocksProgGet ends the window
    }
  }

  void ReadMarkStyle() {
    const uint32_t style = SettingOr("BBM RB: BB Mark Style", 0);
    if (style == 0) return;
    const auto location = Setting("BBM RB: BB Mark Location");
    if (!location) Raise(ERR_GENERAL, "'BBM RB: BB Mark Location' missed");
    if (*location >= m_spare_size) Raise(ERR_GENERAL, "'BBM RB: BB Mark Location' has bad value");
    m_pMarkTable.Take(*location + 2);
    m_pMarkTable.Set(*location, static_cast<SPECIAL_BBMARK_E>(static_cast<uint16_t>(style)));
    Log("BB mark located at #%dth of spare area, style is 0x%X\n", *location, style);
  }

  static void PostWarning() {
    static constexpr char kRule[] = "!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!";
    Log("BBMgr_ReadBack::Initialize()\n");
    Log("\n%s\n", kRule);
    Log("This BBM can only be used for 'Load Master' or 'Read Job'\n");
    Log("If you machine get dead while read or verify, Please ask Veltrona Algo Engineer\n");
    Log("wether the algo had handled the NULL return of data_p of PageDataGet() and PageDataGetRead() "
        "properly\n");
    Log("\nAnd, it's prefered to close the 'partial download' feature\n");
    Log("%s\n\n", kRule);
  }

  void PostSummary() const {
    Log("\nAccording the default settings and/or the special feature settings, \n");
    Log("This BBM will work as below information: \n");
    if (m_ReadBadBlocks) {
      Log("As enabled to read the bad block, Please pay attention to the below settings:\n");
      Log("___1st, If it's a OneNand device, please disable the 'Spare Area' and 'Hardware ECC';\n");
      Log("___2nd, Verify may have errors because of the error-bits;\n\n");
    }
    const uint32_t last = m_StartBlock + m_TotalBlocks - 1;
    Log("Only blocks #%dth ~ #%dth of the chip will be read and other location of the image file is "
        "meaningless\n",
        m_StartBlock, last);
    if (m_MoveBlocks) {
      Log("#%dth ~ #%dth blocks of the chip will located from 0th ~ #%dth blocks of the image file.\n",
          m_StartBlock, last, m_TotalBlocks - 1);
    } else {
      Log("#%dth ~ #%dth blocks of the chip will located at the same location of the image file.\n",
          m_StartBlock, last);
    }
    Log("\nPlease Note that this BBM may automatically adjust some parameters if you settings had been over "
        "range!\n");
  }

  bool m_ReadBadBlocks = false;
  bool m_MoveBlocks = false;  // the window goes to the start of the image, not to its own place
  uint32_t m_StartBlock = 0;
  uint32_t m_TotalBlocks = 0;
  MarkTable m_pMarkTable;  // empty: the factory's mark
  BadBlockInfo m_BadBlockInfo;
};

}  // namespace

BB_SCHEME(BBMgr_ReadBack, .id = 0x8C, .name = "BBM_ReadBack", .construct = ConstructScheme<BBMgr_ReadBack>)
