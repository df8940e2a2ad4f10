// The base of every bad-block scheme. StdNand owns one scheme and asks it all that depends on how the
// image is laid out around bad blocks, in this order:
//
//   once         construction, GetBadBlockMarkOffset, Initialize, NewImageDataNotify
//   power-up     the scan (BB_...), GetBlocksToMarkBad, NewDevicesNotify, ReportBadBlock for each bad
//                block, ReportBackBadBlock, PostBadBlockInfo, BadBlocksReadNotify
//   operations   NumBlocks...Get; BlockNumTranslate per block; NumWords...Get and PageDataGet per page
//   power-down   CleanUpGetBlocksToMarkBad
//
// One object serves any number of power-ups, each with other devices in the sockets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "bbm/BadBlockList.h"
#include "bbm/Bytes.h"
#include "bbm/MarkTable.h"
#include "include/Dut.h"
#include "include/Host.h"
#include "include/ImagePageInfo.h"
#include "include/Memory.h"

// How the power-up scan finds bad blocks when the setting "bad block detection" leaves it to the scheme.
enum BBMARK_STYLE_E : uint32_t {
  BBMARK_DEFAULT = 0,    // StdNand reads the factory marks
  BBMARK_PAGECHECK = 1,  // StdNand compares the pages that the scheme describes
  BBMARK_TABLE = 2,      // StdNand reads the pages that the scheme names
};

enum MARK_BAD_E : int {
  MARK_BAD_WRITE = 0,       // the blocks count as bad, and the first Program marks them
  MARK_BAD_TABLE_ONLY = 1,  // they only count as bad
  MARK_BAD_NONE = 2,
};

enum SPARE_AREA_TYPE_E : uint32_t {
  SPARE_AREA_UNUSED = 0,
  SPARE_AREA_ENABLED = 1,
  SPARE_AREA_ECC = 2,
  SPARE_AREA_ECC_LINUX = 3,
  SPARE_AREA_UPDATE_ECC_FIELD = 4,
  SPARE_AREA_ECC_IMX31 = 5,
};

// One byte per physical block: the DUTs on which it is bad.
using BadBlockInfo = std::span<DutMask>;

class BadBlockMgr {
 public:
  enum DATA_MODE_E { DATA_MODE_GANG = 0, DATA_MODE_SET = 1 };
  enum ALIGNED_BUF_E { ALIGNED_BUF_POOL = 1 };
  enum BB_SUPPORT_QUERY_E : int {
    BB_QUERY_NAME = 0,
    BB_QUERY_UNIQUE_ID = 1,
    BB_QUERY_FILE_NAME = 2,
    BB_QUERY_CONSTRUCTOR = 3,
  };

  struct BB_SCHEME_PARAMS {
    uint32_t dev_blocks;
    uint32_t image_blocks;
    uint32_t pages_per_block;
    uint32_t max_bad_blocks;
    uint32_t page_size;   // main words
    uint32_t spare_size;  // spare words
    FlashProgAPI* prog_api_p;
    uint8_t dev_width;
    uint32_t die_avail_start;
    uint32_t die_image_start;
    uint32_t die_avail_end;
    uint32_t die_image_end;
    uint32_t whole_avail_size;
  };

  // What one page holds on each DUT. An empty buffer leaves the page alone on that DUT: it is neither
  // programmed nor verified. The buffers must stay as they are until the next PageDataGet.
  struct PageData {
    DATA_MODE_E mode = DATA_MODE_GANG;
    PerDut<ConstBytes> dut = {};

    static PageData Gang(ConstBytes page) { return {DATA_MODE_GANG, SameOnAllDuts(page)}; }
    static PageData Set(const PerDut<ConstBytes>& pages) { return {DATA_MODE_SET, pages}; }
    static PageData None() { return {}; }
  };

  static constexpr char m_spec_func_BB_type[] = "Bad block handling type";
  static constexpr char m_spec_func_spare_area_type[] = "Spare area";
  static constexpr char m_spec_func_needed_good_blk_start[] = "Required good block area: Start block";
  static constexpr char m_spec_func_needed_good_blk_size[] = "Required good block area: Number of blocks";
  static constexpr char m_spec_func_RBA_start[] = "RBA area: Start block";
  static constexpr char m_spec_func_RBA_size[] = "RBA area: Number of blocks";
  static constexpr char m_spec_func_UBA_start[] = "UBA area: Start block";

  // ---- The registry; bbm/Scheme.h has a scheme's side of it ----

  using QueryFunction = bool (*)(BB_SUPPORT_QUERY_E query, void** out);
  using ConstructFunction = BadBlockMgr* (*)(const BB_SCHEME_PARAMS* params);

  static void ClearBBSchemes();
  // Returns the new number of entries, or -1 when all 256 are taken.
  static int AddBBScheme(QueryFunction query);
  static std::span<const QueryFunction> BBSchemes();
  // Lists the registry on the debug console and returns the number of entries.
  static int GetAllBBSchemes();
  // Builds, in the object pool, the first scheme with the ID that the setting holds (null:
  // m_spec_func_BB_type). Raises ERR_GENERAL when the setting is missing or no scheme has that ID.
  static BadBlockMgr* Construct(const BB_SCHEME_PARAMS* params, const char* setting_name);
  // The three steps of Construct; each answers whether it succeeded.
  static bool GetBBSchemeCallBack(uint32_t id, QueryFunction* out);
  static bool BBSchemeGetName(QueryFunction query, const char** name);
  static bool BBSchemeContruct(QueryFunction query, const BB_SCHEME_PARAMS* params, BadBlockMgr** out);

  // ---- Life ----

  BadBlockMgr(const BB_SCHEME_PARAMS& params, uint32_t bb_mark_offset);
  BadBlockMgr(const BadBlockMgr&) = delete;
  BadBlockMgr& operator=(const BadBlockMgr&) = delete;

  static void* operator new(size_t size, ALIGNED_BUF_E) { return PoolObjectGet(size); }
  static void operator delete(void* block, ALIGNED_BUF_E) { LM_Phapi::AlignedBufFree(block); }
  static void operator delete(void* block) { LM_Phapi::AlignedBufFree(block); }
  // Destroys the scheme and returns its block to the pool.
  void DeleteObj() { delete this; }

  // ---- What StdNand asks ----

  // Reads the settings and raises when they, or the device, do not suit. An override calls this one too.
  virtual void Initialize();
  // Each DUT's physical block, or kNoBlock. Only asked for blocks below one of the next two counts. A block
  // past the device's end has no place on that DUT: see DutsWithoutPlace.
  virtual PerDut<uint32_t> BlockNumTranslate(uint32_t logical) = 0;
  // The DUTs on which BlockNumTranslate has put `logical` onto a block that is not its own to program: a
  // bad block, or one that another selected block's data goes to. To these StdNand adds those where it
  // lies past the device's end. Program and verify leave the block out on such a DUT while all that
  // PageDataGet serves it there is erased, and fail the DUT (FailForNoRoom) when it is not; blank check
  // leaves the block out. Read takes it from where BlockNumTranslate puts it, if that is on the device.
  virtual DutMask DutsWithoutPlace(uint32_t /*logical*/) { return 0; }
  // The logical blocks for program, verify, blank check and erase through the scheme.
  virtual uint32_t NumBlocksProgGet() = 0;
  // The logical blocks for read, and for the verify of a read.
  virtual uint32_t NumBlocksReadGet() = 0;
  // The bus words of a page, from its start; by default the main and the spare area.
  virtual uint32_t NumWordsProgPerPageGet(uint32_t blk, uint32_t page);
  virtual uint32_t NumWordsReadPerPageGet(uint32_t blk, uint32_t page);
  // What to program or verify; by default ImagePage on every DUT. A page may be asked for many times.
  virtual PageData PageDataGet(uint32_t blk, uint32_t page, ImagePageInfo& info);
  // Where a page that is read goes; by default ImagePage. Empty: the page is not read.
  virtual Bytes PageDataGetRead(uint32_t blk, uint32_t page, ImagePageInfo& info);

  // Lists `blk` for each DUT of the mask, up to one entry beyond the limit. Must answer 0.
  virtual int ReportBadBlock(DutMask duts, uint32_t blk);
  // Shows the whole bitmap, which stays valid until power-down.
  virtual int ReportBackBadBlock(BadBlockInfo) { return 0; }
  // Empties the lists, and sizes them for m_max_bad_blocks as it is now.
  virtual void NewDevicesNotify();
  // Judges the lists; this is where a scheme builds its maps and tables. The base fails each socket with
  // too many bad blocks (and cuts its list to the limit), or with one at block 0 or in the required good
  // area. True: the host said stop.
  virtual bool BadBlocksReadNotify();
  virtual void NewImageDataNotify() {}
  // The spare word of the bad-block mark; 0 leaves it to StdNand. Asked before Initialize.
  virtual uint32_t GetBadBlockMarkOffset() { return m_bb_mark_offset; }
  // Posts each socket's list to the event log.
  virtual void PostBadBlockInfo();

  // Names good blocks that are to count as bad. With MARK_BAD_WRITE, their first `pages` pages get
  // `page_data`, which arrives erased. The lists are the scheme's, and must last until the clean-up.
  virtual MARK_BAD_E GetBlocksToMarkBad(PerDut<std::span<const uint32_t>>& /*lists*/, Bytes /*page_data*/,
                                        uint32_t& /*pages*/) {
    return MARK_BAD_NONE;
  }
  virtual void CleanUpGetBlocksToMarkBad() {}
  // Whether pages 0 and 1 of every bad block are to be zeroed, and the block erased before that.
  virtual bool FillBadBlocksWithZeros() { return false; }
  virtual bool EraseBadBlockBeforeFillWithZeros() { return false; }

  // The table that judges marks, in the scan and in image pages. Overriding the second is enough.
  virtual bool HasSpecialBBmark() { return !GetSpecialBBmark().empty(); }
  virtual MarkCodes GetSpecialBBmark() { return {}; }

  // Blocks that are programmed and verified ahead of the image. GetPreProgBlock returns the logical
  // block, whose pages come from PageDataGet, and fills in where it goes.
  virtual uint32_t GetNumBlocksPreProg() { return 0; }
  virtual uint32_t GetPreProgBlock(uint32_t /*index*/, PerDut<uint32_t>& /*phys*/) { return kNoBlock; }

  // SkipTranslate.
  virtual PerDut<uint32_t> BlockNumTranslate_Skip(uint32_t logical, uint32_t start);
  // Copies `count` bytes (0: a page), reversing each unit of `width` bits (0: the bus width). An empty
  // `dst` means in place. Raises ERR_GENERAL for another width than 8, 16 or 32, or a broken unit.
  virtual void BBMgr_SwapEndian(Bytes src, uint32_t count, Bytes dst, uint8_t width);
  // True: the blank check covers a block only on the DUTs to which PageDataGet gives its page 0.
  virtual bool BBMDisturbBlankCheck() { return false; }
  // Turns `count` 16-bit units (0: a page of them), high byte first, into bus words of `width` bits (0:
  // the bus width): an 8-bit bus keeps each low byte. Raises ERR_GENERAL for another width.
  virtual void BBTable_Flexmemcpy(Bytes dst, ConstBytes src, uint32_t count, uint8_t width);

  virtual BBMARK_STYLE_E BB_QueryStyle() { return BBMARK_DEFAULT; }
  // Opens every scan, at power-up and at power-down.
  virtual void BB_InitialHandleBBMark() {}
  // BBMARK_PAGECHECK: names a block's j-th page with its expected words and masks, then judges the DUT
  // mismatch mask of each word. The answer's low byte is the marked DUTs; an active DUT in its high
  // byte ends the scan.
  virtual void BB_MarkQueryPage(uint32_t /*j*/, uint32_t /*blk*/, uint32_t& /*page*/,
                                std::span<uint16_t> /*data*/, std::span<uint16_t> /*mask*/) {}
  virtual uint16_t BB_MarkAnalyzePageResult(uint32_t /*j*/, uint32_t /*blk*/,
                                            std::span<const uint16_t> /*result*/) {
    return 0xFF00;
  }
  virtual uint32_t BB_MarkGetNumPages(uint32_t /*blk*/) { return 0; }
  // BBMARK_TABLE: names the i-th page to read, then is shown it as each DUT returned it, in 16-bit units
  // (see BBTable_Flexmemcpy). False from either ends the reading.
  virtual bool BB_TableQueryPage(uint32_t /*i*/, uint32_t& /*blk*/, uint32_t& /*page*/) { return false; }
  virtual bool BB_TableAnalyzeResult(uint32_t /*i*/, const PerDut<ConstBytes>& /*pages*/) { return false; }
  virtual uint32_t BB_TableGetNumPages() { return 0; }
  // Closes either style: true when the scheme has filled the bitmap.
  virtual bool BB_GetBadBlockInfo(BadBlockInfo) { return false; }

  virtual uint32_t GetPIValue(uint32_t* /*value*/, uint32_t /*index*/) { return 0; }
  // True: the chip computes this block's ECC itself, so its spare areas are not verified.
  virtual bool QueryExpOnChipECCState(uint32_t /*blk*/) { return false; }
  virtual ~BadBlockMgr();

  // ---- For schemes and what they share ----

  // The socket of DUT number `n`, both counted from 1.
  static constexpr uint32_t SocketNumChange(uint32_t n) { return 5 - n; }
  // A required setting; raises ERR_GENERAL "Missing parameter: ..." at the caller's place.
  static uint32_t SFValueGetPrivate(const char* name, Where where = Where::current());
  // Fails a socket at power-up, with a line in the event log. True: the host said stop.
  [[gnu::format(printf, 3, 4)]] static bool FailDut(Dut dut, uint16_t expected, const char* format, ...);
  // The same without a line.
  static bool ReportDut(Dut dut, uint16_t expected);
  // Fails a socket on which image block `logical` has data but no place. True: the host said stop.
  static bool FailForNoRoom(Dut dut, uint32_t logical) {
    return FailDut(dut, 1, "No room for image block %d on Skt%d", logical, SocketOf(dut));
  }
  // Posts a long text (of at most `buf_len` characters) in pieces of at most kEvtLogLineLength characters
  // that end at commas.
  static void MgrLogMsg(const char* msg, size_t buf_len);

 protected:
  // The first step of Initialize, for a scheme that replaces the rest.
  void ReadNeededGoodArea();

  BadBlockList BadBlocks(Dut dut) { return {m_bad_blk_list_p[dut].data(), m_bad_blk_listed[dut]}; }
  // Lists a block that the image must keep away from, however full the list is.
  void AddToBadBlocks(Dut dut, uint32_t blk);
  // BadBlockList::Skip on every DUT; a DUT that it takes past the device's end has no place for the block.
  PerDut<uint32_t> SkipTranslate(uint32_t logical, uint32_t start);

  // The page's place in the chunk. Raises ERR_BLOCK_MAP outside the image, the scheme's blocks or the chunk.
  Bytes ImagePage(uint32_t blk, uint32_t page, const ImagePageInfo& info);
  // The same, bounded by the chunk alone.
  Bytes ChunkPage(uint32_t blk, uint32_t page, const ImagePageInfo& info) const;
  uint64_t ImageOffset(uint32_t blk, uint32_t page = 0) const {
    return (uint64_t{blk} * m_pages_per_block + page) * m_page_sz_bytes;
  }
  // Whether any byte of an image block is not 0xFF. Needs no chunk.
  bool ImageBlockHasData(uint32_t blk) const;
  // The same, with a page-sized buffer of the caller's, so that no host memory is asked for.
  bool ImageBlockHasData(uint32_t blk, Bytes buffer) const;
  // Returns the size of the user's image; raises ERR_IMAGE_TOO_LARGE when it exceeds `max_bytes` or the
  // die window.
  uint32_t UserDataSizeCheck(uint64_t max_bytes) const;

  uint32_t BlockBytes() const { return m_pages_per_block * m_page_sz_bytes; }
  Bytes MainArea(Bytes page) const { return Slice(page, 0, m_mainarea_sz_bytes); }
  Bytes SpareArea(Bytes page) const { return Slice(page, m_mainarea_sz_bytes, m_spare_sz_bytes); }

  uint32_t m_dev_blocks;
  uint32_t m_image_blocks;
  uint32_t m_die_avail_start;
  uint32_t m_die_image_start;
  uint32_t m_whole_avail_size;  // 0: no die window
  uint32_t m_die_avail_end;
  uint32_t m_die_image_end;
  uint32_t m_pages_per_block;
  // In bus words.
  uint32_t m_page_size;      // the main area
  uint32_t m_mainarea_size;  // the same
  uint32_t m_spare_size;
  uint32_t m_raw_page_size;  // main and spare
  // In bytes.
  uint32_t m_mainarea_sz_bytes;
  uint32_t m_spare_sz_bytes;
  uint32_t m_raw_page_sz_bytes;  // main and spare
  uint32_t m_page_sz_bytes;      // the same
  uint32_t m_dev_word_size;
  uint32_t m_dev_width;            // in bits
  uint32_t m_spare_area_type = 0;  // non-zero: a page includes its spare area
  uint32_t m_max_bad_blocks;
  uint32_t m_needed_good_blk_start = 0;
  uint32_t m_needed_good_blk_size = 0;
  bool m_init_done = false;
  FlashProgAPI* m_prog_api_p;
  PerDut<HeapArray<BB_LIST_ENTRY>> m_bad_blk_list_p;
  PerDut<uint32_t> m_bad_blk_listed = {};
  PerDut<uint32_t> m_bad_blk_found = {};  // also those that did not fit the list
  uint32_t m_bb_mark_offset;
  uint32_t m_post_info_count = 0;

 private:
  void TakeEmptyLists();
  bool CheckLimits(Dut dut);
};
