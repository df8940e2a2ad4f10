/*
 * Checks four schemes, IDs 0x10, 0x4E, 0x6C and 0x94, that replace bad blocks from the top of the
 * device or of a pool and record this in fixed pages: in the BBFI block, in a page of block 0, or
 * in the two highest good blocks. For the last three a small helper builds a job with a valid
 * layout, which the tests then bend. Bad blocks and image changes go in before the run; log, pages
 * and read-back are looked at after it. The final test takes its jobs from the shared
 * KnownGoodJobs list.
 */
#include "tests/support/KnownGoodJobs.h"

namespace {

constexpr char kPoolBlocks[] = "MON: Number of Reserved blocks";
// Replacement starts one block below this value and goes down: 10 gives block 9 first, 17 gives
// 16.
constexpr char kPoolTop[] = "MON: Next Block of Reserved Area";
constexpr char kTableSize[] = "Bad Block Table Size";
constexpr char kMaskSize[] = "Bit Mask Table Size";

// Erases the image from page 1 of the BBFI block on, which the format has no room for. The BBFI block is the
// last logical block, below one reserve block for each bad block allowed; it is found as the job runs, on
// whatever device and limit it has.
void EraseWhatTheBbfiBlockHasNoRoomFor(Rig& rig) {
  rig.job().image.writers.push_back([](const sim::Job& job, ::Bytes file) {
    const sim::Device& device = job.device;
    const auto setting = job.settings.find("BB: max allowed");
    // A setting of another type yields null here, and the device's own limit is used, as it is for
    // a limit not below the number of blocks.
    const uint32_t* const limit =
        setting != job.settings.end() ? std::get_if<uint32_t>(&setting->second) : nullptr;
    const uint32_t reserve = limit != nullptr && *limit < device.blocks ? *limit : device.max_bad_blocks;
    // Without this the unsigned subtraction below would wrap.
    if (reserve >= device.blocks) return;
    const uint64_t bbfi_block = device.blocks - reserve - 1;
    // With 32 blocks of 4 pages and a limit of 4, the BBFI block is 27 and erasing starts at page
    // 27 * 4 + 1 = 109, byte 57552. A shorter file has nothing to erase, and subspan must not
    // start past its end.
    const uint64_t start = (bbfi_block * device.pages_per_block + 1) * device.PageBytes();
    if (start < file.size()) std::ranges::fill(file.subspan(static_cast<size_t>(start)), kErased);
  });
}

// Small devices that still meet each scheme's minimum. 0x4E keeps 128 blocks in reserve, so 132
// leave 4 for the user, and it needs 64 pages because its table is in page 63.
const KnownGoodJobs kJobs({
    {.id = 0x10, .device = SmallPage16(32, 4), .prepare = EraseWhatTheBbfiBlockHasNoRoomFor},
    {.id = 0x4E,
     .device = LargePage16(132, 64),
     .bad = {{1, {1, 131}}, {3, {1, 2}}, {4, {9}}},
     .select = {{0, 1}},
     .prepare = [](Rig& rig) { rig.ImageBlocks(2); }},
    {.id = 0x6C,
     .device = LargePage16(12, 24),
     .settings = {{kPoolBlocks, 4}, {"Spare area", 2}},
     .bad = {{1, {1, 11}}, {3, {1, 2}}, {4, {2}}},
     .select = {{0, 2}}},
    {.id = 0x94,
     .device = LargePage16(32, 5),
     .settings = {{kTableSize, 6}, {kMaskSize, 4}},
     .select = {{0, 9}}},
});

sim::Device WithImageBlocks(sim::Device device, uint32_t blocks) {
  device.image_blocks = blocks;
  return device;
}

// ---- The BBFI block ----

TEST(Bbfi, TheImageLiesOnePageEarlyBeforeATableOfAllBlocks) {
  Rig rig(0x10, SmallPage16(300, 4, 8));
  EraseWhatTheBbfiBlockHasNoRoomFor(rig);
  // Chunks of three blocks make the last page of block 2 depend on data from the following chunk.
  // The patched spare bytes show which of them reach the table page.
  rig.SelectOnly({{0, 5}, {290, 299}}).ChunkBlocks(3).PatchImage(0, 0, 512 + 6, Hex("01 02 03 04 05 06"));
  // The earlier device has other bad blocks on socket 1; nothing of its table may carry over to
  // this one.
  ASSERT_TRUE(rig.Bad(1, {5, 254, 298}).Bad(2, {299}).AfterOtherDevices({{1, {7, 299}}}).Passes());
  EXPECT_TRUE(rig.HoldsImagePage(1, {0, 0}, {0, 1}));
  EXPECT_TRUE(rig.HoldsImagePage(1, {1, 3}, {2, 0}));
  EXPECT_TRUE(rig.HoldsImagePage(1, {2, 3}, {3, 0}));  // from the next chunk
  EXPECT_TRUE(rig.HoldsImagePage(1, {297, 0}, {5, 1}));
  EXPECT_TRUE(rig.HoldsImagePage(1, {290, 3}, {291, 0}));

  EXPECT_TRUE(rig.HoldsImagePage(1, {299, 0}, {0, 0}));
  // Word 0 is the count: three bad blocks, with 298 counted twice because it lies in the reserve.
  // Word n + 1 holds the replacement of block n, so block 5 is at byte 12 and block 254 at byte
  // 510.
  const Data first = Le16({4}).PaddedTo(512).With(12, Le16({297})).With(510, Le16({296}));
  // Spare bytes 6, 7 and 11 come from the image's first page; the code takes the place of bytes
  // 8-10.
  EXPECT_EQ(rig.Page(1, 299, 1), first + Hex("FFFFFFFFFFFF 0102 A6AA56 06 FFFFFFFF"));
  // Page 1 has room for blocks 0-254, so page 2 starts with block 255. Block 298 is word 43, byte
  // 86.
  EXPECT_EQ(rig.Page(1, 299, 2), Erased(528).With(86, Le16({295})));

  EXPECT_EQ(rig.Main(2, 298, 1), Le16({2}).PaddedTo(512));
  EXPECT_EQ(rig.Page(2, 298, 2), Erased(528).With(88, Le16({297})));
  EXPECT_EQ(rig.Main(3, 299, 1), Le16({0}).PaddedTo(512));
}

TEST(Bbfi, ACountThatReachesTheLimitFailsTheSocket) {
  Rig rig(0x10, SmallPage16(32, 2));
  EraseWhatTheBbfiBlockHasNoRoomFor(rig);
  // The limit is 4, and a bad block in the reserve, 28-31, counts twice. Socket 1 reaches 3 and
  // socket 4 reaches 1 + 2 = 3, which pass; sockets 2 and 3 reach 4.
  ASSERT_TRUE(
      rig.Bad(1, {1, 2, 3}).Bad(2, {1, 2, 3, 4}).Bad(3, {1, 2, 30}).Bad(4, {1, 28}).FailsOnly({2, 3}));
  EXPECT_TRUE(rig.Logged("Number of bad blocks exceeds maximum on dut3"));
}

TEST(Bbfi, RefusesAnImageWithDataWhereTheFormatHasNoRoom) {
  // 28 logical blocks: the file ends with the first page of the BBFI block.
  Rig cut(0x10, SmallPage16(32, 4));
  cut.ImageFileBytes((27 * 4 + 1) * 528);
  ASSERT_TRUE(cut.Bad(1, {5}).ThenRead(1).Passes());
  EXPECT_TRUE(cut.HoldsImagePage(1, {26, 3}, {27, 0}));
  EXPECT_TRUE(cut.HoldsImagePage(1, {31, 0}, {0, 0}));
  // Reading follows the replacement of block 5 to block 30 but does not undo the shift by one
  // page.
  EXPECT_EQ(cut.ReadBack(5, 0), cut.Page(1, 30, 0));

  Rig erased(0x10, SmallPage16(32, 4));
  erased.Bad(1, {5}).BlankImagePage(27, 1).BlankImagePage(27, 2).BlankImagePage(27, 3);
  erased.BlankImageBlocks({28, 31});
  EXPECT_TRUE(erased.HoldsSameAs(cut));

  struct Case {
    uint32_t block, page;
    bool refused;
  };
  // One byte that is not erased is enough to refuse the image, whether in a later page of block 27
  // or in a block above it. Page 0 of block 27 may hold data, as it moves to the last page of
  // block 26.
  for (const Case c : {Case{27, 0, false}, {27, 1, true}, {27, 3, true}, {28, 0, true}, {31, 3, true}}) {
    Rig rig(0x10, SmallPage16(32, 4));
    rig.BlankImage().PatchImage(c.block, c.page, 100, {0x00});
    if (c.refused) {
      EXPECT_TRUE(rig.Raises(ERR_IMAGE_TOO_LARGE, "past the first page of block 27")) << c.block << c.page;
    } else {
      EXPECT_TRUE(rig.Passes());
    }
  }
}

TEST(Bbfi, Refusals) {
  EXPECT_TRUE(Rig(0x10, SmallPage8(32, 2)).Raises(ERR_GENERAL, "16-bit device"));
  // 256 blocks need one entry more than the 255 of page 1, hence a third page. Two pages are
  // enough for 32 blocks.
  EXPECT_TRUE(Rig(0x10, SmallPage16(256, 2)).Raises(ERR_GENERAL, "at least 3 pages"));
  EXPECT_TRUE(
      Rig(0x10, WithImageBlocks(SmallPage16(32, 2), 27)).Raises(ERR_GENERAL, "do not reach the BBFI"));
}

// ---- The relocation page ----

Rig PoolJob(sim::Device device, uint32_t pool_blocks = 16) {
  Rig rig(0x6C, std::move(device));
  // Block 0 carries the table, and block 5 is the one the tests mark bad.
  rig.Set(kPoolBlocks, pool_blocks).SelectOnly({{0, 0}, {5, 5}}).ImageBlocks(6);
  return rig;
}

TEST(Monahans, TheLastPageOfBlock0StartsWithTheTable) {
  Rig rig = PoolJob(LargePage8(1024, 26));
  rig.Steps({Step::kProgram, Step::kVerify}).FillImageSpares({0, 0}).Bad(1, {5, 1000}).Bad(2, {5, 1023});
  ASSERT_TRUE(rig.Passes());
  const Data image = rig.ImagePage(0, 25);
  // The table takes 4 + 16 * 4 = 68 bytes for a pool of 16, and the image keeps the rest of the
  // page. 1000 lies below the pool and gets a replacement, 1022 (03FE).
  EXPECT_EQ(rig.Page(1, 0, 25), image.With(0, Hex("4E52 0200 0500 FF03 E803 FE03").PaddedTo(68)));
  // Block 1023 is in the pool itself: it is listed with FFFF instead of a replacement, and block 5
  // moves on to 1022.
  EXPECT_EQ(rig.Page(2, 0, 25), image.With(0, Hex("4E52 0200 0500 FE03 FF03 FFFF").PaddedTo(68)));
  EXPECT_EQ(rig.Page(3, 0, 25), image.With(0, Hex("4E52 0000").PaddedTo(68)));
  EXPECT_TRUE(rig.HoldsImagePage(1, {0, 24}, {0, 24}));
  EXPECT_TRUE(rig.HoldsImage(1, 1023, 5));
  EXPECT_TRUE(rig.HoldsImage(2, 1022, 5));
}

TEST(Monahans, CodesFollowTheBusAndTheOtherTablePagesCanStayErased) {
  struct Case {
    sim::Device device;
    const char* table;
    const char* code;
  };
  for (const Case& c : {Case{LargePage8(1024, 26), "4E52 0200 0500 FF03 E803 FE03", "865E D5F4 0200"},
                        Case{LargePage16(1024, 26), "524E 0002 0005 03FF 03E8 03FE", "5E86 F4D5 0002"}}) {
    Rig rig = PoolJob(c.device);
    rig.Set("Spare area", 2)
        .Set("MON: Force filling FF to reserved bad block tables", 1)
        .BlankImagePage(0, 25);
    ASSERT_TRUE(rig.Steps({Step::kProgram, Step::kVerify}).Bad(1, {5, 1000}).Passes());
    // The 24 code bytes start at spare byte 40. On the 16-bit bus the bytes of each pair are
    // exchanged, in the table and in the code alike.
    EXPECT_EQ(rig.Page(1, 0, 25), Hex(c.table).PaddedTo(2048 + 40) + Hex(c.code).PaddedTo(24, 0));
    EXPECT_TRUE(rig.HoldsImagePage(1, {0, 1}, {0, 1}));
    EXPECT_TRUE(rig.IsPageErased(1, 0, 2));
    EXPECT_TRUE(rig.IsPageErased(1, 0, 24));
  }
}

TEST(Monahans, ALowPoolServesOnlyWhereTheImageLeavesRoom) {
  Rig rig = PoolJob(LargePage8(16, 24), 2);
  // The pool is blocks 9 and 8, inside the user area. Block 8 is selected for the image, so 9
  // alone is free. 14 and 15 lie beyond the 16 - 2 user blocks and drop out of the selection.
  rig.Set(kPoolTop, 10).SelectOnly({{0, 0}, {4, 5}, {8, 8}, {14, 15}});
  ASSERT_TRUE(rig.Bad(1, {5, 10}).Bad(2, {4, 5}).Bad(3, {1, 2, 3}).FailsOnly({2, 3}));
  EXPECT_TRUE(rig.Logged("No room for image block 5 on Skt2"));  // its replacement is block 8
  EXPECT_TRUE(rig.Logged("Found too many bad blocks: 3, on DUT3, max allowed is 2 "));
  EXPECT_TRUE(rig.HoldsImage(1, 9, 5));
  EXPECT_EQ(rig.Bytes(1, 0, 23, 0, 12), Le16({0x524E, 2, 5, 9, 10, 0xFFFF}));
  EXPECT_FALSE(rig.Selected(14));

  EXPECT_TRUE(PoolJob(LargePage8(16, 24), 2).Set(kPoolTop, 0).Bad(1, {5}).FailsOnly({1}));
}

// Its first replacement would be block 16, of 16.
TEST(Monahans, AReplacementPastTheDeviceIsNoPlace) {
  const BadBlocksBySocket bad = {{1, {5}}, {2, {15}}};
  Rig with_data = PoolJob(LargePage8(16, 24), 2);
  with_data.Set(kPoolTop, 17).Bad(bad).SelectOnly({{0, 0}, {4, 5}}).ImageBlocks(6);
  ASSERT_TRUE(with_data.FailsOnly({1}));
  EXPECT_TRUE(with_data.Logged("No room for image block 5 on Skt1"));
  EXPECT_TRUE(with_data.HoldsImage(2, 4, 4, 2));
  EXPECT_TRUE(with_data.HoldsImage(3, 4, 4, 2));
  EXPECT_TRUE(with_data.Fpga(kAcceleratedFpga).FailsOnly({1}));

  Rig erased = PoolJob(LargePage8(16, 24), 2);
  // A block without a place is tolerated when its image data is erased; the result must equal that
  // of a job which never selected it.
  erased.Set(kPoolTop, 17).Bad(bad).SelectOnly({{0, 0}, {4, 5}}).BlankImageBlocks({5, 5}).ThenRead(1);
  ASSERT_TRUE(erased.Passes());
  EXPECT_EQ(erased.ReadBack(5, 0), Erased(2112));
  EXPECT_EQ(erased.ReadBack(4, 0), erased.ImagePage(4, 0));

  Rig deselected = PoolJob(LargePage8(16, 24), 2);
  deselected.Set(kPoolTop, 17).Bad(bad).SelectOnly({{0, 0}, {4, 4}}).BlankImageBlocks({5, 5});
  EXPECT_TRUE(erased.HoldsSameAs(deselected));
}

TEST(Monahans, Refusals) {
  EXPECT_TRUE(PoolJob(SmallPage8(32, 24)).Raises(ERR_GENERAL, "Only Large page devices supportted"));
  EXPECT_TRUE(PoolJob(LargePage8(32, 24)).Unset(kPoolBlocks).Raises(ERR_GENERAL, "Missed Special Feature"));
  EXPECT_TRUE(PoolJob(LargePage8(32, 24), 33).Raises(ERR_GENERAL, "is over range!"));
  // 511 entries and the header would take 4 + 511 * 4 = 2048 bytes, the full main area, and this
  // is already refused.
  EXPECT_TRUE(PoolJob(LargePage8(600, 24), 511).Raises(ERR_GENERAL, "No Enough space for the BB table"));
  EXPECT_TRUE(PoolJob(LargePage8(32, 23)).Raises(ERR_GENERAL, "at least 24 pages"));
  EXPECT_TRUE(
      PoolJob(Nand(32, 24, 4096, 64, 8)).Set("Spare area", 1).Raises(ERR_GENERAL, "no room for the ECC"));
}

Rig WinCeJob(sim::Device device) {
  Rig rig(0x4E, std::move(device));
  rig.SelectOnly({{5, 5}}).ImageBlocks(6).Steps({Step::kProgram, Step::kVerify});
  return rig;
}

TEST(WinCeTable, Page63CountsAllBadBlocksButListsOnlyReplacedOnes) {
  Rig rig = WinCeJob(LargePage16(1024, 65));
  rig.SelectOnly({{5, 5}, {897, 1023}}).FillImageSpares({0, 0}).Bad(1, {5, 1023}).Bad(2, {0});
  // A block is bad when the words at spare bytes 0 and 10 are both marked: block 8 has both, block
  // 7 just the first.
  rig.Preset(3, 7, 0, 2048, Hex("00 00")).Preset(3, 8, 0, 2048, Hex("0000 FFFF FFFF FFFF FFFF 0000"));
  ASSERT_TRUE(rig.FailsOnly({2}));
  // 1024 - 128 reserved blocks, times 65 pages of 2112 bytes.
  EXPECT_TRUE(rig.Logged("UBA_num_blocks = 896, Max user data size = 123002880 bytes"));
  EXPECT_TRUE(rig.Logged("blocks for map table or OS are bad on DUT3"));
  EXPECT_TRUE(rig.HoldsImage(1, 1022, 5));
  // The count includes 1023, but as a bad reserve block it has no pair. The table stays in page 63
  // even though the device has a page 64, which keeps its image data.
  EXPECT_EQ(rig.Main(1, 0, 63), Hex("4E52 0200 0500 FE03").PaddedTo(2048));
  EXPECT_EQ(rig.Spare(1, 0, 63), rig.ImagePage(0, 63).Part(2048, 40) + Hex("BCA8 AA85 0000").PaddedTo(24, 0));
  EXPECT_TRUE(rig.HoldsImagePage(1, {0, 64}, {0, 64}));
  EXPECT_EQ(rig.Bytes(3, 0, 63, 0, 8), Le16({0x524E, 1, 8, 1023}));  // one mark alone does not count
}

TEST(WinCeTable, ALimitAboveTheReserveChangesNoReplacement) {
  Rig rig = WinCeJob(LargePage8(140, 64, 138));
  // The device allows 138 bad blocks, but the reserve remains 128: replacement still starts at
  // block 139, and 128 bad blocks are too many.
  ASSERT_TRUE(rig.Bad(1, {5}).Bad(2, RunOf(6, 128)).FailsOnly({2}));
  EXPECT_TRUE(rig.Logged("too many bad block, 128 bad block in socket 2 "));
  EXPECT_TRUE(rig.HoldsImage(1, 139, 5));
}

TEST(WinCeTable, Refusals) {
  EXPECT_TRUE(WinCeJob(LargePage8(127, 64)).Raises(ERR_GENERAL, "RBA area exceeds device size."));
  EXPECT_TRUE(WinCeJob(LargePage8(140, 63)).Raises(ERR_GENERAL, "at least 64 pages"));
  EXPECT_TRUE(WinCeJob(SmallPage8(140, 64)).Raises(ERR_GENERAL, "at least 2048 + 64 bytes"));
}

// ---- The bit mask and the bad-block table ----

Rig WspJob(sim::Device device, uint32_t table_bytes, uint32_t mask_bytes) {
  Rig rig(0x94, std::move(device));
  rig.Set(kTableSize, table_bytes).Set(kMaskSize, mask_bytes).SelectOnly({{7, 7}});
  return rig;
}

TEST(Wsp, TheTwoHighestGoodBlocksCarryTheTablesAndTheirCodes) {
  // Without byte swap, the target sees the same on either bus.
  for (const sim::Device& device : {LargePage8(1024, 6), LargePage16(1024, 6)}) {
    Rig rig = WspJob(device, 20, 128);
    // These pages are blanked so that whatever is not erased in them afterwards was written by the
    // scheme.
    for (const uint32_t page : {0, 3, 4}) rig.BlankImagePage(1022, page).BlankImagePage(1023, page);
    ASSERT_TRUE(rig.ByteSwap(false).Bad(1, {7, 1002}).Bad(2, {1023}).Passes());
    EXPECT_TRUE(rig.HoldsImage(1, 1003, 7));

    const Data blank = Erased(2048) + Hex("FFFFFFFFFFFFFFFF 0000000000000000") + Erased(8) + Filled(8, 0) +
                       Erased(8) + Filled(8, 0) + Erased(8) + Filled(8, 0);
    for (const uint32_t block : {1022, 1023}) {
      // Byte 12 holds the next free replacement block. The reserve starts at 1024 - 2 - 20 = 1002;
      // 1002 is bad and 1003 replaces block 7, so 1004 is next.
      EXPECT_EQ(rig.Page(1, block, 0), blank.With(12, Le16({1004})).With(2056, Hex("6400 9B07")));
      // Block n is bit n % 8 of byte n / 8, cleared when bad, so block 7 turns the first byte into
      // 7F. Bad reserve block 1002 is not shown.
      EXPECT_EQ(rig.Page(1, block, 3), blank.With(0, Hex("7F")).With(2056, Hex("0700 F807")));
      EXPECT_EQ(rig.Page(1, block, 4), blank.With(0, Hex("0700")).With(2056, Hex("0300 FC07")));
      EXPECT_TRUE(rig.HoldsImagePage(1, {block, 5}, {block, 5}));
      // With 1023 bad, the two table blocks are 1021 and 1022, and the image of both moves down by
      // one.
      EXPECT_TRUE(rig.HoldsImagePage(2, {block - 1, 1}, {block, 1}));
    }
    EXPECT_EQ(rig.Bytes(2, 1021, 0, 12, 2), Le16({1002}));
  }
}

TEST(Wsp, ALongTableTakesHalfOfEachPage) {
  Rig rig = WspJob(SmallPage8(512, 7), 262, 32);
  ASSERT_TRUE(rig.Bad(1, RunOf(1, 129)).Bad(2, {300}).ThenRead(2).Passes());
  EXPECT_EQ(rig.Page(1, 511, 0), rig.ImagePage(511, 0).With(12, Le16({248 + 129})));
  // Block 0 is good (01), 8-127 fill 15 zero bytes, and 128 and 129 clear the low bits of the next
  // byte (FC).
  EXPECT_EQ(rig.Page(1, 511, 3),
            rig.ImagePage(511, 3).With(0, (Hex("01") + Filled(15, 0) + Hex("FC")).PaddedTo(32)));
  // Page 4 takes 256 bytes, entries 1-128, and leaves its other half to the image. The remaining
  // 262 - 256 = 6 bytes go to page 5.
  EXPECT_EQ(rig.Page(1, 511, 4).Part(254), Le16({128}) + rig.ImagePage(511, 4).Part(256));
  EXPECT_EQ(rig.Page(1, 511, 5), rig.ImagePage(511, 5).With(0, Le16({129}).PaddedTo(6)));
  EXPECT_EQ(rig.ReadBack(300, 0), rig.Page(2, 300, 0));
}

TEST(Wsp, AReplacedBlockThatTheTablesCannotShowFailsTheSocket) {
  Rig rig = WspJob(SmallPage8(32, 5), 5, 2);
  // 5 table bytes hold two entries and 2 mask bytes cover blocks 0-15. Socket 1 just fits, since
  // 26 lies in the reserve and needs no entry; socket 2 has three entries, and block 16 on socket
  // 3 is outside the mask.
  ASSERT_TRUE(rig.Bad(1, {7, 15, 26}).Bad(2, {1, 2, 3}).Bad(3, {16}).FailsOnly({2, 3}));
  EXPECT_TRUE(rig.Logged("Bad block Table overflow : 3 bad blocks on DUT3 "));
}

TEST(Wsp, Refusals) {
  struct Case {
    sim::Device device;
    uint32_t table_bytes;
    uint32_t mask_bytes;
    const char* message;
  };
  // The reserve takes as many blocks as the table has bytes, below the two table blocks. On 32
  // blocks, 31 bytes do not fit, and 30 put the reserve at block 0, where the user area starts.
  const Case cases[] = {
      {SmallPage8(32, 5), 31, 4, "RBA area exceeds device size."},
      {SmallPage8(32, 5), 0xFFFFFFFF, 4, "RBA area exceeds device size."},
      {SmallPage8(32, 5), 30, 4, "UBA start block is in RBA area."},
      {SmallPage8(32, 5), 6, 513, "Bit Mask Table Size exceeds"},
      {SmallPage8(32, 4), 6, 4, "at least 5 pages"},
      {Nand(32, 5, 1024, 32, 8), 6, 4, "at least 2048 + 64 bytes"},
      {WithImageBlocks(SmallPage8(32, 5), 31), 6, 4, "do not reach the table blocks"},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(WspJob(c.device, c.table_bytes, c.mask_bytes).Raises(ERR_GENERAL, c.message));
  }
}

TEST(RelocationSchemes, RefusedHostMemoryEndsTheJobCleanly) {
  for (const KnownGoodJob& row : KnownGoodJobs::All()) {
    if (row.id != 0x10 && row.id != 0x91 && row.id != 0x94) continue;
    // Refuses the first to the eighth buffer request in turn, with a new rig for each, so that a
    // failure at any of these points must end in an error.
    for (uint32_t call = 1; call <= 8; ++call) {
      Rig rig = row.MakeRig();
      rig.job().refuse_host_buffer = call;
      EXPECT_TRUE(rig.Raises(ERR_GENERAL)) << "ID " << row.id << ", call " << call;
    }
  }
}

}  // namespace
