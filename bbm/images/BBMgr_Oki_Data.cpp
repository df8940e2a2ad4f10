#include <algorithm>

#include "bbm/Scheme.h"
#include "bbm/images/CustomerLayout.h"

namespace {

// Zones of 1024 blocks carry 1000 image blocks each (the first one more), on their good blocks in order.
// A read goes the other way: it walks all good blocks and packs those that are not blank, because the
// target's file system moves its blocks about inside a zone. It needs the whole image in one chunk.
class BBMgr_Oki_Data : public BadBlockMgr {
 public:
  using BadBlockMgr::BadBlockMgr;
  ~BBMgr_Oki_Data() override { dbgprintf("BBMgr_Oki_Data: dtor\n"); }

  void Initialize() override {
    m_ZoneCnt = m_dev_blocks / kZoneBlocks;
    m_AddBadBlocks = SettingOr("Dod Udad: Add Bad Blocks", 0) != 0;
    if (m_ZoneCnt == 0) {
      Raise(ERR_GENERAL, "Device does not contain the correct number of blocks for this method");
    }
    RequireLayoutFits(AddedBadBlocks().empty() || MarkByte() < m_page_sz_bytes);
    m_pBlankFlag.Take(m_dev_blocks, false);
    m_pBlankPage.Take(m_page_sz_bytes, kErased);
    Host().BlockSelCommit();
    BadBlockMgr::Initialize();
  }

  uint32_t NumBlocksProgGet() override {
    return std::min(m_image_blocks, m_dev_blocks - (kZoneBlocks - kZoneImageBlocks) * m_ZoneCnt + 1);
  }
  uint32_t NumBlocksReadGet() override { return std::min(m_image_blocks, m_dev_blocks - ReadList().Count()); }

  PerDut<uint32_t> BlockNumTranslate(uint32_t logical) override {
    if (CurrentOperation() == HOST_OP_READ) return SkipTranslate(logical, 0);
    return ForEachDut([&](Dut dut) { return BlockNumTranslateProg(dut, logical); });
  }

  MARK_BAD_E GetBlocksToMarkBad(PerDut<std::span<const uint32_t>>& lists, Bytes page_data,
                                uint32_t& pages) override {
    if (AddedBadBlocks().empty()) return MARK_BAD_NONE;
    lists = SameOnAllDuts(AddedBadBlocks());
    Put8(page_data, MarkByte(), 0xF0);
    pages = 2;
    return MARK_BAD_WRITE;
  }

  void NewDevicesNotify() override {
    ForgetLastRead();
    BadBlockMgr::NewDevicesNotify();
  }

  // The DUTs on which the block spills out of its zone, onto a block of the next.
  DutMask DutsWithoutPlace(uint32_t logical) override {
    const uint32_t zone_end = std::min((ZoneOf(logical) + 1) * kZoneBlocks, m_dev_blocks);
    return DutsWhere([&](Dut dut) { return BlockNumTranslateProg(dut, logical) >= zone_end; });
  }

  PageData PageDataGet(uint32_t blk, uint32_t page, ImagePageInfo& info) override {
    if (CurrentOperation() == HOST_OP_READ) {
      const uint32_t dev_blk = ReadList().Skip(blk);
      const uint32_t image_blk = IsBlank(dev_blk) ? kNoBlock : translateImageBlockNum(dev_blk);
      return PageData::Gang(ReadPlace(image_blk, page, info));
    }
    return PageData::Gang(ImagePage(blk, page, info));
  }

  // Whether a block is blank shows only once it is read, so each call first judges what the last one got.
  Bytes PageDataGetRead(uint32_t blk, uint32_t page, ImagePageInfo& info) override {
    RequireSurplusBlank();
    if (blk == 0 && page == 0) ForgetLastRead();
    const uint32_t dev_blk = ReadList().Skip(blk);
    if (dev_blk != m_LastDevBlk) {
      const bool may_be_dropped = m_LastImgBlk != 0 && m_LastImgBlk != kNoBlock;
      if (may_be_dropped && WasReadBlank(m_LastImgBlk, info)) m_pBlankFlag[m_LastDevBlk] = true;
      m_LastImgBlk = translateImageBlockNum(dev_blk);
      m_LastDevBlk = dev_blk;
    }
    return ReadPlace(m_LastImgBlk, page, info);
  }

  void NewImageDataNotify() override { RequireSurplusBlank(); }

 private:
  static constexpr uint32_t kZoneBlocks = 1024;
  static constexpr uint32_t kZoneImageBlocks = 1000;

  static uint32_t ZoneOf(uint32_t image_blk) {
    return image_blk == 0 ? 0 : (image_blk - 1) / kZoneImageBlocks;
  }
  static uint32_t FirstImageBlock(uint32_t zone) { return zone == 0 ? 0 : zone * kZoneImageBlocks + 1; }

  // ---- Programming ----

  // The last two blocks of the second and the fourth zone, as far as the device has them.
  std::span<const uint32_t> AddedBadBlocks() const {
    static constexpr uint32_t kBlocks[] = {2046, 2047, 4094, 4095};
    if (!m_AddBadBlocks) return {};
    return {kBlocks, std::ranges::lower_bound(kBlocks, m_dev_blocks)};
  }
  uint32_t MarkByte() const { return m_page_size > 512 ? 2048 : 512 + 5; }

  uint32_t BlockNumTranslateProg(Dut dut, uint32_t image_blk) {
    const uint32_t zone = ZoneOf(image_blk);
    return BadBlocks(dut).GoodUp(zone * kZoneBlocks, image_blk - FirstImageBlock(zone));
  }

  // ---- Reading ----

  // The bad blocks of the socket that a read returns.
  BadBlockList ReadList() {
    uint16_t socket = 0;
    Board().ActiveReadSocketGet(&socket);
    return BadBlocks(DutOf(socket));
  }

  void ForgetLastRead() {
    m_pBlankFlag.Fill(false);
    m_pBlankPage.Fill(kErased);
    m_LastDevBlk = m_LastImgBlk = kNoBlock;
  }

  bool IsBlank(uint32_t dev_blk) const { return dev_blk < m_dev_blocks && m_pBlankFlag[dev_blk]; }

  // kNoBlock for a surplus block: one behind a zone that is full.
  uint32_t translateImageBlockNum(uint32_t dev_blk) {
    const uint32_t zone = dev_blk / kZoneBlocks;
    uint32_t image_blk = FirstImageBlock(zone);
    for (uint32_t blk = zone * kZoneBlocks; blk < dev_blk; ++blk) image_blk += !IsBlank(blk);
    image_blk -= ReadList().CountIn(zone * kZoneBlocks, dev_blk);
    return image_blk < FirstImageBlock(zone + 1) ? image_blk : kNoBlock;
  }

  Bytes ReadPlace(uint32_t image_blk, uint32_t page, const ImagePageInfo& info) {
    return image_blk == kNoBlock ? Bytes(m_pBlankPage) : ImagePage(image_blk, page, info);
  }

  bool WasReadBlank(uint32_t image_blk, const ImagePageInfo& info) {
    for (uint32_t page = 0; page < m_pages_per_block; ++page) {
      if (!IsErased(ImagePage(image_blk, page, info))) return false;
    }
    return true;
  }

  void RequireSurplusBlank() {
    if (IsErased(m_pBlankPage)) return;
    m_pBlankPage.Fill(kErased);
    Raise(ERR_GENERAL, "Improper Format - Device has over 1000 good blocks in a zone");
  }

  uint32_t m_ZoneCnt = 0;
  bool m_AddBadBlocks = false;
  HostArray<bool> m_pBlankFlag;     // per device block: the read found it blank
  HostArray<uint8_t> m_pBlankPage;  // surplus blocks are read into it, and must leave it erased
  uint32_t m_LastDevBlk = kNoBlock;
  uint32_t m_LastImgBlk = kNoBlock;
};

}  // namespace

BB_SCHEME(BBMgr_Oki_Data, .id = 0x6A, .name = "DOD UDAD", .construct = ConstructScheme<BBMgr_Oki_Data>)
