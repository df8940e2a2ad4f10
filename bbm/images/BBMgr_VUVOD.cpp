#include <algorithm>
#include <array>
#include <bit>

#include "bbm/DeviceChecks.h"
#include "bbm/DutPages.h"
#include "bbm/Scheme.h"
#include "bbm/ecc/Parities.h"
#include "bbm/images/BlockBitmap.h"

namespace {

// The fourth byte of each group does not count, and the halves of the sum are folded with OR.
uint32_t CalculateChecksumI4(ConstBytes data) {
  uint32_t sum = 0;
  for (size_t at = 0; at + 4 <= data.size(); at += 4) sum += GetLe16(data, at) << 8 | data[at + 2];
  return ~((sum & 0xFFFF) | sum >> 16);
}

// The XOR of the indices of all bytes with odd parity, above four parities of the XOR of all bytes.
uint32_t mphalnand_ECCCalculate(ConstBytes data) {
  uint32_t columns = 0;
  for (const uint8_t byte : data) columns ^= byte;
  uint32_t code = ParitiesOf(data).odd >> 3;
  for (const uint32_t mask : {0b0010'1101, 0b0101'0111, 0b1001'1010, 0b1110'0011}) {
    code = code << 1 | (std::popcount(columns & mask) & 1);
  }
  return code;
}

// The layout that the boot ROM of a Vuvod modem expects:
//
//   | header blocks | boot-code copies | reserve | up to five file-system partitions |
//
// Header blocks stay where they are; the boot code and each partition skip their own bad blocks. Page 0 of a
// header block locates the boot code, and page 1 lists the bad blocks, which a later job can read back.
class BBMgr_VUVOD : public BadBlockMgr {
 public:
  using BadBlockMgr::BadBlockMgr;
  ~BBMgr_VUVOD() override { dbgprintf("BBMgr_VUVOD: dtor\n"); }

  void Initialize() override;
  bool BadBlocksReadNotify() override {
    return BadBlockMgr::BadBlocksReadNotify() ||
           std::ranges::any_of(kAllDuts, [this](Dut dut) { return CheckAreas(dut) || CheckBitmapRoom(dut); });
  }
  PerDut<uint32_t> BlockNumTranslate(uint32_t logical) override;
  uint32_t NumBlocksProgGet() override { return std::min(m_image_blocks, m_dev_blocks - m_max_bad_blocks); }
  uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
  PageData PageDataGet(uint32_t blk, uint32_t page, ImagePageInfo& info) override;
  bool BBMDisturbBlankCheck() override { return m_dwMaxBBallowedWithinHeaderArea != 0; }

  BBMARK_STYLE_E BB_QueryStyle() override { return BBMARK_TABLE; }
  void BB_InitialHandleBBMark() override {
    m_BBTableIndex = -1;
    m_BadBlockInfo_p.Fill(0);
  }
  uint32_t BB_TableGetNumPages() override { return m_dwNumHeaderCpy; }
  bool BB_TableQueryPage(uint32_t i, uint32_t& blk, uint32_t& page) override {
    blk = i;
    page = kBitmapPage;
    return i < m_dwNumHeaderCpy;
  }
  bool BB_TableAnalyzeResult(uint32_t i, const PerDut<ConstBytes>& pages) override;
  // The bitmaps only count when every header block has one.
  bool BB_GetBadBlockInfo(BadBlockInfo info) override {
    if (info.empty() || m_BBTableIndex != static_cast<int32_t>(m_dwNumHeaderCpy - 1)) return false;
    PutBytes(info, 0, m_BadBlockInfo_p);
    return true;
  }

 private:
  static constexpr uint32_t kHeaderPage = 0;
  static constexpr uint32_t kBitmapPage = 1;
  static constexpr uint32_t kHeaderBytes = 60;
  static constexpr uint32_t kFragmentBytes = 528;

  struct FSPartition {
    uint32_t start = 0;
    uint32_t data_blocks = 0;  // 0: unused
    uint32_t max_bad = 0;

    uint32_t DataEnd() const { return start + data_blocks; }
  };

  void ReadFSPartitions();
  void DeselectGaps();
  const FSPartition* FindFSPartition(uint32_t blk) const;
  bool CheckAreas(Dut dut);
  bool CheckBitmapRoom(Dut dut);

  uint32_t BitmapBlocks() const { return std::min(m_dev_blocks, 8 * m_mainarea_sz_bytes); }
  uint32_t Fragments() const { return m_page_sz_bytes / kFragmentBytes; }
  uint32_t CodeAt(uint32_t fragment) const { return m_mainarea_sz_bytes + 8 + 16 * fragment; }
  void PutHeader(Bytes page, Dut dut, uint32_t copy);
  void PutBitmap(Bytes page, Dut dut);
  void PutCode(Bytes page, uint32_t fragment) const;
  bool IsSoundBitmap(Bytes page) const;

  uint32_t m_dwNumHeaderCpy = 4;
  uint32_t m_dwMaxBBallowedWithinHeaderArea = 0;
  uint32_t m_dwBootCodeBlocks = 1;
  uint32_t m_dwBootCodeCopies = 4;
  uint32_t m_dwImageFSStartBlock = 16;
  uint32_t m_BootAreaMaxBB = 0;
  std::array<FSPartition, 5> m_partitions;
  DutPages m_pWorkPage;

  // What the running scan has read back.
  int32_t m_BBTableIndex = -1;  // of the last sound bitmap
  HostArray<DutMask> m_BadBlockInfo_p;
};

// ---- Set-up ----

void BBMgr_VUVOD::Initialize() {
  BadBlockMgr::Initialize();
  m_dwNumHeaderCpy = SettingOr("VUVOD: Header Copies", m_dwNumHeaderCpy);
  m_dwMaxBBallowedWithinHeaderArea =
      SettingOr("VUVOD: Max BB in Header Area", m_dwMaxBBallowedWithinHeaderArea);
  m_dwBootCodeBlocks = SettingOr("VUVOD: Boot Code Blocks", m_dwBootCodeBlocks);
  m_dwBootCodeCopies = SettingOr("VUVOD: Boot Code Copies", m_dwBootCodeCopies);
  m_dwImageFSStartBlock = SettingOr("VUVOD: Filesystem Start Block", m_dwImageFSStartBlock);
  if (uint64_t{m_dwMaxBBallowedWithinHeaderArea} + 1 >= m_dwNumHeaderCpy) {
    Raise(ERR_GENERAL, "Too many BB allowed in header area!");
  }
  ReadFSPartitions();
  const uint64_t boot_end = m_dwNumHeaderCpy + uint64_t{m_dwBootCodeBlocks} * m_dwBootCodeCopies;
  if (m_dwImageFSStartBlock < boot_end || m_dwImageFSStartBlock > m_dev_blocks) {
    Raise(ERR_GENERAL, "Filesystem start block error");
  }
  m_BootAreaMaxBB = m_dwImageFSStartBlock - static_cast<uint32_t>(boot_end);
  RequireImageFitsDevice(m_image_blocks, m_dev_blocks);
  if (m_page_sz_bytes < (Fragments() == 0 ? kHeaderBytes : CodeAt(Fragments() - 1) + 2)) {
    Raise(ERR_CONFIG, "The page is too small for the VUVOD header");
  }

  m_pWorkPage.Take(m_page_sz_bytes);
  DeselectGaps();
  if (!m_BadBlockInfo_p.TryTake(m_dev_blocks)) Raise(ERR_CHECK_FAILED, "assert failed: m_BadBlockInfo_p");
}

// A start that is out of order leaves its partition unused, and so all later ones.
void BBMgr_VUVOD::ReadFSPartitions() {
  static constexpr const char* kOrdinals[] = {"1st", "2nd", "3rd", "4th", "5th"};
  const uint32_t end = NumBlocksProgGet();
  for (uint32_t m = 0, start = m_dwImageFSStartBlock; m < m_partitions.size(); ++m) {
    if (m != 0) {
      start = SettingOr(Format("VUVOD: Filesystem %s Partition Start Block", kOrdinals[m]), end);
      if (start <= m_partitions[m - 1].start) break;
    }
    if (start >= end) break;
    const uint32_t size = SettingOr(Format("VUVOD: Filesystem %s Partition Blocks", kOrdinals[m]), 0);
    m_partitions[m] = {start, size != 0 ? std::min(size, end - start) : end - start, m_max_bad_blocks};
    if (m == 0) continue;

    FSPartition& previous = m_partitions[m - 1];
    if (start < previous.DataEnd()) Raise(ERR_GENERAL, "FS partition settings overlapped!");
    previous.max_bad = start - previous.DataEnd();
  }
}

void BBMgr_VUVOD::DeselectGaps() {
  SelectBlocks(m_dwImageFSStartBlock - m_BootAreaMaxBB, m_dwImageFSStartBlock, false);
  for (uint32_t blk = m_dwImageFSStartBlock; blk < NumBlocksProgGet(); ++blk) {
    if (FindFSPartition(blk) == nullptr) SelectBlock(blk, false);
  }
  Host().BlockSelCommit();
}

// ---- Blocks ----

const BBMgr_VUVOD::FSPartition* BBMgr_VUVOD::FindFSPartition(uint32_t blk) const {
  for (const FSPartition& partition : m_partitions) {
    if (blk >= partition.start && blk < partition.DataEnd()) return &partition;
  }
  return nullptr;
}

PerDut<uint32_t> BBMgr_VUVOD::BlockNumTranslate(uint32_t logical) {
  if (logical < m_dwNumHeaderCpy) return SameOnAllDuts(logical);
  if (logical < m_dwImageFSStartBlock) return BlockNumTranslate_Skip(logical, m_dwNumHeaderCpy);
  const FSPartition* const partition = FindFSPartition(logical);
  return BlockNumTranslate_Skip(logical, partition != nullptr ? partition->start : m_dwImageFSStartBlock);
}

// True: the host said stop.
bool BBMgr_VUVOD::CheckAreas(Dut dut) {
  const auto fail = [dut](uint32_t found, const char* area, uint32_t allowed) {
    return FailDut(dut, 1, "There are too many bad blocks(%d) within %s on DUT%d, only #%d BB allowed\n",
                   found, area, SocketOf(dut), allowed);
  };
  const BadBlockList bad = BadBlocks(dut);
  if (const uint32_t found = bad.CountIn(0, m_dwNumHeaderCpy); found > m_dwMaxBBallowedWithinHeaderArea) {
    return fail(found, "header copy area", m_dwMaxBBallowedWithinHeaderArea);
  }
  if (const uint32_t found = bad.CountIn(m_dwNumHeaderCpy, m_dwImageFSStartBlock); found > m_BootAreaMaxBB) {
    return fail(found, "boot code copy area", m_BootAreaMaxBB);
  }
  for (uint32_t m = 0; m < m_partitions.size(); ++m) {
    const FSPartition& partition = m_partitions[m];
    const uint32_t found = bad.CountIn(partition.start, partition.DataEnd() + partition.max_bad);
    if (found > partition.max_bad && fail(found, Format("FS partition(%d)", m), partition.max_bad)) {
      return true;
    }
  }
  return false;
}

bool BBMgr_VUVOD::CheckBitmapRoom(Dut dut) {
  const uint32_t unlisted = BadBlocks(dut).CountIn(BitmapBlocks(), m_dev_blocks);
  return unlisted != 0 && IsActive(dut) &&
         FailDut(dut, 1, "The bad block bitmap has no room for %d bad blocks on Skt%d", unlisted,
                 SocketOf(dut));
}

// ---- Pages ----

// The target reads a 16-bit word low byte first, so the two pages are composed with their words reversed.
BadBlockMgr::PageData BBMgr_VUVOD::PageDataGet(uint32_t blk, uint32_t page, ImagePageInfo& info) {
  const ConstBytes image = ImagePage(blk, page, info);
  PageData data = PageData::Gang(image);
  if (blk >= m_dwNumHeaderCpy) return data;
  if (page == kHeaderPage || page == kBitmapPage) {
    data = m_pWorkPage.ServePatched(image, [&](Bytes out, Dut dut) {
      ReverseUnits(out, m_dev_word_size);
      page == kHeaderPage ? PutHeader(out, dut, blk) : PutBitmap(out, dut);
      for (uint32_t fragment = 0; fragment < Fragments(); ++fragment) PutCode(out, fragment);
      ReverseUnits(out, m_dev_word_size);
    });
  }
  for (const Dut dut : kAllDuts) {
    if (m_dwMaxBBallowedWithinHeaderArea == 0 || !BadBlocks(dut).Contains(blk)) continue;
    data.mode = DATA_MODE_SET;
    data.dut[dut] = {};
  }
  return data;
}

//    0  u32 LE      checksum of bytes 4-59
//   16  u32 LE      blocks of the device
//   20  u32 LE      number of this copy
//   24  4 x u32 LE  first block of each boot-code copy, however many there really are
void BBMgr_VUVOD::PutHeader(Bytes page, Dut dut, uint32_t copy) {
  constexpr uint32_t kRecordedCopies = 4;
  PutLe32(page, 16, m_dev_blocks);
  PutLe32(page, 20, copy);
  for (uint32_t i = 0; i < kRecordedCopies; ++i) {
    PutLe32(page, 24 + 4 * i, BadBlocks(dut).GoodUp(m_dwNumHeaderCpy, i * m_dwBootCodeBlocks));
  }
  PutLe32(page, 0, CalculateChecksumI4(Slice(page, 4, kHeaderBytes - 4)));
}

// The main area is a bitmap with 1 = bad.
void BBMgr_VUVOD::PutBitmap(Bytes page, Dut dut) {
  Fill(MainArea(page), 0x00);
  Fill(SpareArea(page), kErased);
  for (const BB_LIST_ENTRY& entry : BadBlocks(dut)) {
    if (entry.bad_blk < BitmapBlocks()) PutBlockBit(page, entry.bad_blk, true);
  }
}

// Fragments are cut from the raw page, so the last one takes in the codes: its own counts as 0.
void BBMgr_VUVOD::PutCode(Bytes page, uint32_t fragment) const {
  PutLe16(page, CodeAt(fragment), 0);
  PutLe16(page, CodeAt(fragment),
          mphalnand_ECCCalculate(Slice(page, fragment * kFragmentBytes, kFragmentBytes)));
}

// ---- Reading the bitmaps back ----

bool BBMgr_VUVOD::IsSoundBitmap(Bytes page) const {
  for (uint32_t fragment = 0; fragment < Fragments(); ++fragment) {
    const uint32_t stored = GetLe16(page, CodeAt(fragment));
    PutCode(page, fragment);
    if (const uint32_t computed = GetLe16(page, CodeAt(fragment)); computed != stored) {
      dbgprintf("Fragment %d has ECC 0x%04X, expected 0x%04X\n", fragment, stored, computed);
      return false;
    }
  }
  // The zeroed spare area of a bad header block holds the right codes for its erased main area.
  return !IsErased(MainArea(page));
}

bool BBMgr_VUVOD::BB_TableAnalyzeResult(uint32_t i, const PerDut<ConstBytes>& pages) {
  if (i >= m_dwNumHeaderCpy) return false;
  for (const Dut dut : kAllDuts) {
    if (!IsActive(dut)) continue;
    const Bytes page = m_pWorkPage.Page(dut);
    BBTable_Flexmemcpy(page, pages[dut], 0, 0);
    ReverseUnits(page, m_dev_word_size);
    if (!IsSoundBitmap(page)) {
      Log("BB_TableAnalyzeResult ECC mismatch!\n");
      dbgprintf("BBMgr_VUVOD::BB_TableAnalyzeResult pageindex = #%d\n", i);
      return false;
    }
    for (uint32_t blk = 0; blk < BitmapBlocks(); ++blk) {
      if (GetBlockBit(page, blk)) m_BadBlockInfo_p[blk] |= DutBit(dut);
    }
  }
  m_BBTableIndex = static_cast<int32_t>(i);
  return true;
}

}  // namespace

BB_SCHEME(BBMgr_VUVOD, .id = 0x98, .name = "BBM VUVOD", .construct = ConstructScheme<BBMgr_VUVOD>)
