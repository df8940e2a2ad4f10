#include <algorithm>
#include <array>

#include "bbm/DeviceChecks.h"
#include "bbm/Scheme.h"
#include "bbm/ecc/Hamming.h"
#include "bbm/replacement/RbaMapInImage.h"

namespace {

constexpr uint32_t kMainBytes = 512;
constexpr uint32_t kSpareBytes = 16;
constexpr uint32_t kSmallDeviceBlocks = 2048;
constexpr uint32_t kLargeDeviceBlocks = 8192;
constexpr uint32_t kSmallDeviceRbaBlocks = 70;

enum RbaBlockStatus : uint8_t { kBad = 0, kInUse = 1, kFree = 2 };

// The two checksums of a table, over its values in the order in which they are stored.
class RemapChecksums {
 public:
  static constexpr uint32_t kBytes = 8;

  void AddBlockNumber(uint32_t block) { Add(block * 0x00010001); }
  void AddStatus(uint32_t status) { Add(status * 0x00010101); }

  void Put(Bytes table, size_t offset) const {
    PutLe32(table, offset, m_RemapSum);
    PutLe32(table, offset + 4, m_RemapXor);
  }

 private:
  static constexpr uint32_t kFirstShift = 7;

  void Add(uint32_t value) {
    m_RemapSum += value;
    m_RemapXor ^= value << m_shift;
    m_shift = m_shift == 1 ? kFirstShift : m_shift - 1;
  }

  uint32_t m_RemapSum = 0;
  uint32_t m_RemapXor = 0x12345678;
  uint32_t m_shift = kFirstShift;
};

// make_ecc_512, complemented, and then its LP17 LP16 twice more above four 0 bits.
std::array<uint8_t, 4> Make4BYTEECC(ConstBytes sector) {
  const Ecc3 plain = make_ecc_512(sector);
  const uint32_t top_lines = ~plain[2] & 3;
  return {static_cast<uint8_t>(~plain[0]), static_cast<uint8_t>(~plain[1]), static_cast<uint8_t>(~plain[2]),
          static_cast<uint8_t>(top_lines << 6 | top_lines << 4)};
}

// Of four bytes: LP03 ... LP00 CP5 ... CP0, complemented, and then 1 1 1 1 0 0.
uint32_t Make2BYTEECC(ConstBytes data) { return ~(ParitiesOf(data).Pairs() << 6) & 0xFFFC; }

//   0   FF FF FF FF
//   4   the code of the main area
//   8   FF FF FF F0
//   12  the code of bytes 4-7
//   14  FF FC
void CalculateSpareData(ConstBytes main, Bytes spare) {
  const auto code = Make4BYTEECC(main);
  PutBe32(spare, 0, 0xFFFFFFFF);
  PutBytes(spare, 4, code);
  PutBe32(spare, 8, 0xFFFFFFF0);
  PutBe16(spare, 12, Make2BYTEECC(code));
  PutBe16(spare, 14, 0xFFFC);
}

// The RBA is the top 70 of every 2048 blocks, and replaces the bad blocks in ascending order. A table takes
// the main areas of block 0's first pages:
//
//   u16 LE  for each user block, where it lies
//   u8      for each RBA block, its RbaBlockStatus
//   0xFF    up to a multiple of 4 bytes
//   u32 LE  each of the RemapChecksums
//   0x00    up to the page's end
class BBMgr_Format_Table : public RbaMapInImage {
 public:
  using RbaMapInImage::RbaMapInImage;
  ~BBMgr_Format_Table() override { dbgprintf("BBMgr_Format_Table: dtor\n"); }

  void Initialize() override {
    m_usRBABlkAmount = m_dev_blocks / kSmallDeviceBlocks * kSmallDeviceRbaBlocks;
    m_usRBAStartNo = m_dev_blocks - m_usRBABlkAmount;
    RbaMapInImage::Initialize();
    CheckDevice();
    TakeMap(TablePages() * kMainBytes);
    RequireGoodMapBlocks(1);
    RequireImageFitsDevice(m_image_blocks, m_dev_blocks);
    m_usUserBlkAmount = std::min(m_image_blocks, m_usRBAStartNo);
    Log("UBA_num_blocks = %d, Max user data size = %d bytes", m_usRBAStartNo, m_usRBAStartNo * BlockBytes());
  }

  PageData PageDataGet(uint32_t blk, uint32_t page, ImagePageInfo& info) override {
    const ConstBytes image_page = ImagePage(blk, page, info);
    if (blk != 0 || page >= TablePages()) return PageData::Gang(image_page);

    for (const Dut dut : kAllDuts) {
      const Bytes composed = m_FSMapPage.Page(dut);
      Fill(composed, 0);
      PutBytes(composed, 0, EccSector(m_FSMap.All(dut), page));
      CalculateSpareData(MainArea(composed), SpareArea(composed));
    }
    return m_FSMapPage.Serve();
  }

 private:
  uint32_t StatusOffset() const { return 2 * m_usRBAStartNo; }
  uint32_t ChecksumOffset() const { return DivideRoundingUp(StatusOffset() + m_usRBABlkAmount, 4) * 4; }
  uint32_t TablePages() const {
    return DivideRoundingUp(ChecksumOffset() + RemapChecksums::kBytes, kMainBytes);
  }

  void CheckDevice() const {
    if (m_dev_blocks != kSmallDeviceBlocks && m_dev_blocks != kLargeDeviceBlocks) {
      Raise(ERR_GENERAL, "The scheme needs a device of 2048 or 8192 blocks");
    }
    if (m_mainarea_sz_bytes != kMainBytes) Raise(ERR_GENERAL, "The scheme needs main areas of 512 bytes");
    RequirePageSize(kMainBytes, kSpareBytes);
    RequirePagesPerBlock(TablePages());
  }

  void AdjustSelection() override {
    SelectBlock(0, true);
    SelectBlocks(m_usRBAStartNo, m_dev_blocks, false);
  }

  bool BMPBufferGenerate(Dut dut) override {
    const BadBlockList bad = BadBlocks(dut);
    const bool stop = bad.Contains(0) && FailDut(dut, 0, "Blocks for map table are bad on DUT%d", dut + 1);
    if (!ReplaceAll(dut)) return FailForLackOfRoom(dut) || stop;

    const Bytes table = m_FSMap.BlankPage(dut);
    PutPlacesAndStatus(table, bad);
    GenerateRemapTableChecksum(table);
    Fill(table.subspan(ChecksumOffset() + RemapChecksums::kBytes), 0);
    return stop;
  }

  void PutPlacesAndStatus(Bytes table, BadBlockList bad) const {
    const Bytes status = Slice(table, StatusOffset(), m_usRBABlkAmount);
    Fill(status, kFree);
    for (uint32_t block = 0; block < m_usRBAStartNo; ++block) PutLe16(table, 2 * block, block);

    for (const BB_LIST_ENTRY& entry : bad) {
      if (IsInRba(entry.bad_blk)) {
        Put8(status, entry.bad_blk - m_usRBAStartNo, kBad);
      } else {
        PutLe16(table, 2 * entry.bad_blk, entry.repl_blk);
        Put8(status, entry.repl_blk - m_usRBAStartNo, kInUse);
      }
    }
  }

  void GenerateRemapTableChecksum(Bytes table) const {
    RemapChecksums checksums;
    for (uint32_t at = 0; at < StatusOffset(); at += 2) checksums.AddBlockNumber(GetLe16(table, at));
    for (const uint8_t status : Slice(table, StatusOffset(), m_usRBABlkAmount)) checksums.AddStatus(status);
    checksums.Put(table, ChecksumOffset());
  }
};

}  // namespace

BB_SCHEME(BBMgr_Format_Table, .id = 0x3E, .name = "Block Map Format",
          .construct = ConstructScheme<BBMgr_Format_Table, 1>)
