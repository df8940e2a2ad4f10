#include <algorithm>
#include <array>
#include <string_view>

#include "bbm/DeviceChecks.h"
#include "bbm/DutPages.h"
#include "bbm/Scheme.h"
#include "bbm/ecc/OknfsSector.h"
#include "bbm/skip/BBMgr_Skip.h"

namespace {

// Half of the device, as the target's flash driver sees it.
struct Driver {
  uint32_t start;
  uint32_t bmt;          // its last block, with the block-management table
  uint32_t logical_bmt;  // the image block that stands for that one

  bool Holds(uint32_t block) const { return block >= start && block < bmt; }
  uint32_t CountOf(BadBlockList bad) const { return bad.CountIn(start, bmt); }
};

constexpr std::array<Driver, 2> kDrivers = {{{0, 1023, 991}, {1024, 2047, 1983}}};

bool IsBmtBlock(uint32_t block) { return std::ranges::count(kDrivers, block, &Driver::bmt) != 0; }

// Skips bad blocks in each of two drivers, which may have half of the bad-block limit each. The image meets
// the second driver's first block only with a limit of 64.
class BBMgr_Ziv_Skip : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BBMgr_Skip;
  using BBMgr_Skip::BlockNumTranslate;
  ~BBMgr_Ziv_Skip() override { dbgprintf("BBMgr_Ziv_Skip: dtor\n"); }

  void Initialize() override {
    BBMgr_Skip::Initialize();
    RequireRoom(m_page_sz_bytes, kOknfsSectorBytes, "the block-management table");
    m_pBMTPage.Take(m_page_sz_bytes, kDrivers.size());
    m_pBlankPage.Take(m_page_sz_bytes, kErased);
  }

  int ReportBadBlock(DutMask duts, uint32_t blk) override {
    if (!m_init_done) Raise(ERR_CHECK_FAILED, "not intialized");
    bool stop = false;
    for (const Dut dut : kAllDuts) {
      if (!HasDut(duts, dut)) continue;
      if (HasRoomFor(dut, blk)) {
        if (CheckPosition(dut, blk)) return true;
        AddToBadBlocks(dut, blk);
      } else {
        ++m_bad_blk_found[dut];
        dbgprintf("Too many bad blocks on Skt%d, need:%d blocks\n", SocketOf(dut), m_bad_blk_listed[dut] + 1);
        stop |= ReportDut(dut, 1);
      }
    }
    return stop;
  }

  bool BadBlocksReadNotify() override {
    if (BBMgr_Skip::BadBlocksReadNotify()) return true;
    for (const Dut dut : kAllDuts) {
      for (uint32_t i = 0; i < kDrivers.size(); ++i) {
        BMTBufferGenerate(m_pBMTPage.BlankPage(dut, i), kDrivers[i], BadBlocks(dut));
      }
    }
    return false;
  }

  PerDut<uint32_t> BlockNumTranslate(uint32_t logical) override {
    for (const Driver& driver : kDrivers) {
      if (logical == driver.logical_bmt) return SameOnAllDuts(driver.bmt);
    }
    // The second driver counts bad blocks from its first logical number on, which lies in the first driver.
    const uint32_t second = kDrivers[0].logical_bmt + 1;
    const uint32_t unskipped = logical < second ? logical : logical + HalfLimit();
    PerDut<uint32_t> phys = BlockNumTranslate_Skip(unskipped, logical < second ? 0 : second);
    // Where the limit alone puts a block onto a table, it does so on every socket; where bad blocks do, the
    // block has no place on that one.
    for (const Dut dut : kAllDuts) {
      if (!IsBmtBlock(phys[dut])) continue;
      if (phys[dut] == unskipped && IsActive(dut)) {
        Raise(ERR_BLOCK_MAP, Format("Block %d would overwrite the table in block %d", logical, phys[dut]));
      }
      phys[dut] = kNoBlock;
    }
    return phys;
  }

  PageData PageDataGet(uint32_t blk, uint32_t page, ImagePageInfo& info) override {
    for (uint32_t i = 0; i < kDrivers.size(); ++i) {
      if (blk != kDrivers[i].logical_bmt) continue;
      return page == 0 ? m_pBMTPage.Serve(i) : PageData::Gang(m_pBlankPage);
    }
    return BBMgr_Skip::PageDataGet(blk, page, info);
  }

 private:
  static constexpr std::string_view kSignature = "OKNFS010";
  static constexpr uint32_t kCountAt = 8;
  static constexpr uint32_t kEntriesAt = 12;
  static constexpr uint32_t kClosingSignatureAt = 504;
  static constexpr uint32_t kMostEntries = (kClosingSignatureAt - kEntriesAt) / 4;

  uint32_t HalfLimit() const { return m_max_bad_blocks / 2; }

  // Once one driver has had its half, the other gets no more either.
  bool HasRoomFor(Dut dut, uint32_t blk) {
    const BadBlockList bad = BadBlocks(dut);
    return bad.Count() < m_max_bad_blocks && std::ranges::all_of(kDrivers, [&](const Driver& driver) {
             const uint32_t count = driver.CountOf(bad);
             return count < HalfLimit() && (count < kMostEntries || !driver.Holds(blk));
           });
  }

  // Fails the socket unless one of the tables can list the block. True: the host said stop.
  static bool CheckPosition(Dut dut, uint32_t blk) {
    if (IsBmtBlock(blk)) {
      dbgprintf("A BMT is bad on socket %d , device fails.\n", SocketOf(dut));
    } else if (blk > kDrivers.back().bmt) {
      dbgprintf("A block was found outside of either driver on skt %d\n", SocketOf(dut));
    } else {
      return false;
    }
    return ReportDut(dut, 0);
  }

  // The table before its encoding, which reverses every group of four bytes:
  //
  //     0  8 bytes  "OKNFS010"
  //     8  u32 BE   number of the driver's bad blocks
  //    12  u32 BE   bad block, once per entry
  //   504  8 bytes  "OKNFS010"
  static void BMTBufferGenerate(Bytes page, const Driver& driver, BadBlockList bad) {
    uint32_t count = 0;
    for (const BB_LIST_ENTRY& entry : bad) {
      if (driver.Holds(entry.bad_blk)) PutBe32(page, kEntriesAt + 4 * count++, entry.bad_blk);
    }
    PutText(page, 0, kSignature);
    PutBe32(page, kCountAt, count);
    PutText(page, kClosingSignatureAt, kSignature);
    EncodeOknfsSector(page);
  }

  DutPages m_pBMTPage;  // one per driver
  HostArray<uint8_t> m_pBlankPage;
};

}  // namespace

BB_SCHEME(BBMgr_Ziv_Skip, .id = 0x1B, .name = "Ziv_Skip", .construct = ConstructScheme<BBMgr_Ziv_Skip>)
