// The customer layouts that skip bad blocks: DOD UDAD, Devovov, CABS, SAMSUNG, i.MX31 and MB3000.
#include "tests/bbm/images/CustomerJobs.h"

namespace {

using namespace customer_jobs;

// ---- DOD UDAD; tiny pages keep a read of whole zones short ----

// A read needs the whole image in one chunk.
const KnownGoodJob kDodUdad = {.id = 0x6A,
                               .device = Nand(2048, 2, 16, 16, 8, 30),
                               .bad = {{1, {3, 1024, 1500}}, {3, {1023}}, {4, {2000}}},
                               .select = {{0, 4}, {999, 1002}, {2000, 2000}},
                               .prepare = [](Rig& rig) { rig.ChunkBlocks(2048); }};

// A zone spans 1024 device blocks. The first takes image blocks 0 to 1000 and the second 1001 to
// 2000, each skipping its own bad blocks, so the places left over at a zone's end stay erased.
TEST(DodUdad, ProgramsZoneByZoneAndReadsFullZonesBack) {
  Rig rig = kDodUdad.MakeRig();
  ASSERT_TRUE(rig.SelectOnly({{0, 2047}}).OnlySockets({1, 3}).ChunkBlocks(2048).ThenRead(1).Passes());
  // Bad block 3 moves image blocks 3 to 1000 up by one, to device blocks 4 to 1001.
  EXPECT_TRUE(rig.HoldsImage(1, 4, 3, 998));
  EXPECT_TRUE(rig.IsErased(1, 1002));
  // The second zone starts at 1024, which is bad here, so image block 1001 lands on 1025. The 475
  // blocks reach 1499, just below bad block 1500.
  EXPECT_TRUE(rig.HoldsImage(1, 1025, 1001, 475));
  // Image block 2000 is 999 behind 1001: 1025 + 999 = 2024, and bad block 1500 adds one more.
  EXPECT_TRUE(rig.HoldsImage(1, 2025, 2000));
  // Bad block 1023 lies behind the 1001 blocks in use in the first zone and shifts nothing.
  EXPECT_TRUE(rig.HoldsImage(3, 1024, 1001, 1000));
  for (uint32_t block = 0; block <= 2000; ++block) {
    ASSERT_EQ(rig.ReadBack(block, 1), rig.ImagePage(block, 1)) << block;
  }
  EXPECT_EQ(rig.ReadBack(2001, 0), Erased(32));
}

// Socket 4 is the one that the FPGA still names as the read socket during the compare pass.
TEST(DodUdad, AReadAndItsComparePassLeaveOutBlankBlocks) {
  Rig rig = kDodUdad.MakeRig();
  rig.OnlySockets({4}).Bad(4, {3, 1024}).SelectOnly({{0, 2047}}).ChunkBlocks(2048);
  // Data stands in blocks 2 and 1023 of the first zone and in 1030 of the second. The read must
  // close the gaps and deliver them as image blocks 1, 2 and 1001.
  rig.Preset(4, 2, 1, 0, {2}).Preset(4, 1023, 0, 0, {3}).Preset(4, 1030, 0, 0, {4});
  rig.BlankImage().PatchImage(1, 1, 0, {2}).PatchImage(2, 0, 0, {3}).PatchImage(1001, 0, 0, {4});
  rig.Steps({Step::kRead, Step::kRead, Step::kVerify});
  rig.job().read_socket = 4;
  rig.job().operation = HOST_OP_READ;
  ASSERT_TRUE(rig.Passes());
  // Block 0 keeps its place, blank or not.
  for (const uint32_t block : {0, 1, 2, 3, 1001}) {
    EXPECT_EQ(rig.ReadBack(block, 0) + rig.ReadBack(block, 1),
              rig.ImagePage(block, 0) + rig.ImagePage(block, 1));
  }
}

// After programming, one more block holds data, either straight behind the 1001 places of the zone
// or at its very end. The extra byte sits on page 1, so looking at page 0 alone would not find it.
TEST(DodUdad, AZoneWithTooManyBlocksInUseCannotBeRead) {
  for (const uint32_t surplus : {1001, 1023}) {
    Rig rig(0x6A, Nand(1024, 2, 16, 16, 8));
    rig.OnlySockets({1}).ChunkBlocks(1024).Steps({Step::kProgram}).ThenRead(1).Preset(1, surplus, 1, 0, {0});
    EXPECT_TRUE(rig.Raises(ERR_GENERAL, "Improper Format - Device has over 1000 good blocks in a zone"));
  }
}

TEST(DodUdad, MarksThoseOfItsFourBlocksThatTheDeviceHas) {
  Rig rig = OnDevice(kDodUdad, LargePage8(2048, 3)).MakeRig();
  ASSERT_TRUE(rig.Set("Dod Udad: Add Bad Blocks", 1).Bad(1, {}).Passes());
  // The mark F0 goes into the first spare byte of pages 0 and 1; page 2 must stay untouched.
  EXPECT_EQ(rig.Page(4, 2046, 0), Erased(2112).With(2048, {0xF0}));
  EXPECT_EQ(rig.Page(4, 2047, 1), Erased(2112).With(2048, {0xF0}));
  EXPECT_TRUE(rig.IsErased(4, 2047, 2));
}

TEST(DodUdad, OnlyErasedBlocksMayLeaveTheirZone) {
  // 24 bad blocks leave 1000 good ones in a zone that needs 1001, so its last image block finds no
  // place.
  ExpectSocket2Fails(kDodUdad, {{RunOf(10, 24), "No room for image block 1000 on Skt2"}});
  // Here the second zone has 999 good blocks for 1000 image blocks. The one left over is 2000, and
  // it is erased, so the job still passes.
  EXPECT_TRUE(kDodUdad.MakeRig().Bad(2, RunOf(1100, 25)).BlankImageBlocks({2000, 2000}).Passes());
  EXPECT_TRUE(Rig(0x6A, SmallPage8(1023, 2)).Raises(ERR_GENERAL, "correct number of blocks"));
}

// ---- Devovov ----

constexpr char kBootSize[] = "Devovov_Skip: Boot and DMSS Size (in blocks)";
constexpr char kData1Size[] = "Devovov_Skip: Data 1 Size (in blocks)";
constexpr char kData2Size[] = "Devovov_Skip: Data 2 Size (in blocks)";

// The three areas start at blocks 0, 384 and 1024, and the settings give how many blocks of each
// are used. Socket 1 has bad blocks in all three, with 384 right at the start of the second.
const KnownGoodJob kDevovov = {.id = 0x76,
                               .device = LargePage8(1040, 9),
                               .settings = {{kBootSize, 3u}, {kData1Size, 2u}, {kData2Size, 1u}},
                               .bad = {{1, {2, 100, 384, 1030}}, {3, {1024}}, {4, {385}}},
                               .prepare = [](Rig& rig) {
                                 rig.BlankImage().FillImageBlocks({0, 2}).FillImageBlocks({384, 385});
                                 rig.FillImageBlocks({1024, 1024});
                               }};

// Turns each group of four bytes around: 01 02 03 04 becomes 04 03 02 01. The size must be a
// multiple of four, because the loop ends only when it meets the end exactly.
Data GroupsReversed(Data bytes) {
  for (auto group = bytes.begin(); group != bytes.end(); group += 4) std::reverse(group, group + 4);
  return bytes;
}

// The data bytes of the system block, without spare bytes and codes.
Data SystemBlock(Rig& rig, uint32_t socket) {
  Data block;
  for (uint32_t sector = 0; sector < 32; ++sector) {
    // A page holds four sectors of 512 data and 16 spare bytes. Sector 5, for example, is read
    // from page 1 at offset 528.
    block = block + rig.Bytes(socket, 0, sector / 4, sector % 4 * 528, 512);
  }
  return GroupsReversed(block);
}

TEST(Devovov, WritesTheSystemBlockWithTheBadBlocksThatEachDriveMet) {
  Rig rig = kDevovov.MakeRig();
  // Socket 1 has had a device with other bad blocks before, none of which may linger in the
  // tables.
  ASSERT_TRUE(rig.AfterOtherDevices({{1, {1, 2, 3}}}).Passes());
  const Data version = Ascii("OKNFS_SYS_FAT_100S") + Data{0};
  // A table takes 0x800 bytes: the signature, the number of entries, the entries at 16 units a
  // block, and the signature again in the last eight bytes.
  const auto table = [](uint32_t block) {
    return (Ascii("OKNFS1S0") + Le32({1, 16 * block})).PaddedTo(0x7F8) + Ascii("OKNFS1S0");
  };
  // Starts and lengths use the same 16 units a block: 16 and 6128 are blocks 1 to 383, 6144 is
  // block 384, and 16384 is block 1024. The first table lacks bad block 100, since the three boot
  // blocks end at block 3.
  EXPECT_EQ(SystemBlock(rig, 1), version.PaddedTo(16384)
                                     .With(0x200, Le32({3, 13, 11}))
                                     .With(0x210, Le32({0x10001, 16, 6128}))
                                     .With(0x2B4, Le32({0x10001, 6144, 10240}))
                                     .With(0x358, Le32({0x10001, 16384, 16384}))
                                     .With(0xA00, table(2) + table(384) + table(1030))
                                     .With(0x3E00, version));
  EXPECT_EQ(rig.Bytes(1, 0, 0, 512, 16), Erased(8) + Hex("03 BF B9 D0 61 D9 44 CC"));
  // This is the code of sector 5, which begins at 5 * 512 = 0xA00 and so covers the head of the
  // first table.
  EXPECT_EQ(rig.Bytes(1, 0, 1, 1040, 16), Erased(8) + Hex("0F 81 83 E7 9D 54 F1 38"));
  // The 32 sectors of the system block fill pages 0 to 7; page 8 keeps the image's data.
  EXPECT_TRUE(rig.HoldsImagePage(1, {0, 8}, {0, 8}));
  EXPECT_TRUE(rig.HoldsImage(1, 3, 2));
  EXPECT_TRUE(rig.HoldsImage(1, 385, 384, 2));
  EXPECT_TRUE(rig.HoldsImage(3, 1025, 1024));
}

TEST(Devovov, ALongTableKeepsClearOfTheMarkAndOfItsEnd) {
  Rig rig = OnDevice(kDevovov, LargePage8(1600, 2, 510)).MakeRig();
  // A table has room for (0x7F8 - 12) / 4 = 507 entries, so socket 3 just fits and socket 2 has
  // one too many.
  ASSERT_TRUE(rig.Bad(1, RunOf(1, 371)).Bad(2, RunOf(384, 508)).Bad(3, RunOf(384, 507)).FailsOnly({2}));
  EXPECT_TRUE(rig.Logged("Too many bad blocks for the table on Skt2"));
  // The entry for block 370 would fall on offset 2048, the first spare byte of the page, where the
  // bad block mark belongs. Those four bytes stay erased and the next entry follows behind them.
  EXPECT_EQ(rig.Bytes(1, 0, 1, 2044, 12), Be32({16 * 369, 0xFFFFFFFF, 16 * 371}));
  // The displaced entry for block 370 goes into the spare bytes of the page's first sector
  // instead.
  EXPECT_EQ(rig.Bytes(1, 0, 1, 512, 8), Be32({16 * 370, 0xFFFFFFFF}));
}

TEST(Devovov, RefusesWhatDoesNotFit) {
  // Each area ends where the next begins: 384 blocks for boot, and 1024 - 384 = 640 for data 1.
  ExpectRefused(kDevovov, {{{{kBootSize, 385u}}, "Too many bytes in Boot and DMSS Code"},
                           {{{kData1Size, 641u}}, "Data 1 Size too large"},
                           {{{kData2Size, 1024u}}, "Data 2 Size too large"}});
  EXPECT_TRUE(RefusesPages(kDevovov, Nand(1040, 2, 4096, 128, 8)));
  // Without a boot drive the system block has no place on any socket.
  Rig no_boot = kDevovov.MakeRig();
  EXPECT_TRUE(no_boot.Set(kBootSize, 0).EndsWith(RESULT_PROGRAM_FAILED));
  EXPECT_TRUE(no_boot.Logged("No room for image block 0 on Skt4"));
}

// The unused blocks behind a drive read back erased, and the used ones from where they lie.
TEST(Devovov, ReadsBackWhatItProgrammed) {
  Rig rig = kDevovov.MakeRig();
  ASSERT_TRUE(rig.ThenRead(1).Passes());
  // The system block replaced the image's first pages, so the device itself is the measure here.
  EXPECT_EQ(rig.ReadBack(0, 1), rig.Page(1, 0, 1));
  for (const uint32_t block : {2, 384, 385, 1024}) {
    EXPECT_EQ(rig.ReadBack(block, 1), rig.ImagePage(block, 1)) << block;
  }
  // With sizes of 3 and 2, image blocks 3 and 386 are the first ones behind their drives.
  EXPECT_EQ(rig.ReadBack(3, 1), Erased(2112));
  EXPECT_EQ(rig.ReadBack(386, 0), Erased(2112));
}

// Socket 1's bad blocks 2 and 100 push the last of 383 boot blocks past the drive, onto block 385, where
// block 384 of data 1 lies. Erased, it is left out there; with data, socket 1 fails alone.
TEST(Devovov, ABlockPushedOutOfItsDriveHasNoPlace) {
  const auto job = [](bool deselected, const std::vector<uint32_t>& sockets) {
    Rig rig = kDevovov.MakeRig();
    rig.Set(kBootSize, 383).OnlySockets(sockets);
    if (deselected) rig.Deselect({{382, 382}});
    return rig;
  };
  Rig selected = job(false, {1, 2, 3, 4});
  Rig deselected = job(true, {1, 2, 3, 4});
  ASSERT_TRUE(selected.Passes());
  ASSERT_TRUE(deselected.Passes());
  EXPECT_TRUE(selected.HoldsImage(1, 385, 384));
  EXPECT_TRUE(selected.HoldsSameAs(deselected));
  // Each drive's table lists the bad blocks that it met, and no further.
  const Data system_block = SystemBlock(selected, 1);
  // The boot table stops at 100 although the search for a place ran into bad block 384, which
  // belongs to the next table.
  EXPECT_EQ(system_block.Part(0xA00, 20), Ascii("OKNFS1S0") + Le32({2, 16 * 2, 16 * 100}));
  EXPECT_EQ(system_block.Part(0x1200, 16), Ascii("OKNFS1S0") + Le32({1, 16 * 384}));

  Rig all = job(false, {1, 2, 3, 4});
  Rig others = job(false, {2, 3, 4});
  all.FillImageBlocks({382, 382});
  others.FillImageBlocks({382, 382});
  EXPECT_TRUE(all.FailsOnly({1}));
  EXPECT_TRUE(all.Logged("No room for image block 382 on Skt1"));
  ASSERT_TRUE(others.Passes());
  EXPECT_TRUE(others.HoldsImage(3, 382, 382));
  // Leaving socket 1 out altogether gives the same contents, so its failure changed nothing on the
  // other sockets.
  EXPECT_TRUE(others.HoldsSameAs(all));
}

// ---- CABS ----

const KnownGoodJob kCabs = {.id = 0x79,
                            .device = LargePage8(32, 2),
                            .bad = {{1, {2, 6}}, {3, {4}}, {4, {20}}},
                            .select = {{0, 5}},
                            .prepare = [](Rig& rig) {
                              rig.BlankImage();
                              // The image carries its own codes, three bytes per sector from spare
                              // byte 11 on, and they must fit the data. Clearing the lowest bit of
                              // a sector's first byte gives AA AA AA.
                              rig.PatchImage(0, 0, 0, {0xFE}).PatchImage(0, 0, 2048 + 11, Hex("AA AA AA"));
                              // The opposite extreme: the top bit of the last byte, in sector 3,
                              // whose code lies at 11 + 3 * 3 = 20.
                              rig.PatchImage(2, 1, 2047, {0x7F}).PatchImage(2, 1, 2048 + 20, Hex("55 55 55"));
                            }};

// Three good blocks come before the image. Socket 1 has 2 and 6 bad, so 0, 1 and 3 are passed
// over, image block 0 goes to 4 and image block 2 to 7.
TEST(Cabs, StartsAtTheFourthGoodBlockAndKnowsItsOwnMarks) {
  Rig rig = kCabs.MakeRig();
  ASSERT_TRUE(rig.Preset(2, 3, 0, 2048 + 5, {0})
                  .Preset(2, 5, 1, 2048 + 1, {0})
                  .Preset(2, 1, 0, 2048 + 2, {0})
                  .Passes());
  EXPECT_TRUE(rig.HoldsImage(4, 3, 0, 3));
  EXPECT_TRUE(rig.HoldsImage(1, 4, 0));
  EXPECT_TRUE(rig.HoldsImage(1, 7, 2));
  // Spare byte 5 on page 0 and spare byte 1 on page 1 count as marks, while spare byte 2 of block
  // 1 does not.
  EXPECT_TRUE(rig.Logged("Skt2 bad blocks= < 2> 3, 5,"));
}

TEST(Cabs, RefusesWhatDoesNotFit) {
  Rig rig = kCabs.MakeRig();
  // The data changes without its code, so the two no longer agree.
  rig.PatchImage(4, 1, 1024, {0xFE});
  EXPECT_TRUE(rig.Raises(ERR_GENERAL, "\tECC\tvalue does not match with data file\ton blk:4, page:1"));
  EXPECT_TRUE(rig.Steps({Step::kProgramVerify}).Passes());
  // These messages number the sockets from the other end, so socket 2 appears as DUT3.
  ExpectSocket2Fails(kCabs, {{{0}, "\tMBBS block of DUT3\tis bad"}, {{1}, "\tIFBS block of DUT3\tis bad"}});
  EXPECT_TRUE(RefusesPages(kCabs, SmallPage8(32, 2)));
}

// The image may fill the device but for the bad blocks allowed, which the three blocks in front do not
// leave room for: with six bad blocks of eight, socket 2 has no place for block 23.
TEST(Cabs, OnlyTheSocketWithoutRoomForABlockFails) {
  const auto job = [](bool has_data, const std::vector<uint32_t>& sockets) {
    Rig rig = OnDevice(kCabs, LargePage8(32, 2, 8)).MakeRig();
    // Socket 2 keeps 32 - 6 - 3 = 23 places, enough for image blocks 0 to 22.
    rig.SelectOnly({{0, 5}, {23, 23}}).Bad(2, RunOf(10, 6)).OnlySockets(sockets);
    if (has_data) rig.PatchImage(23, 0, 0, {0xFE}).PatchImage(23, 0, 2048 + 11, Hex("AA AA AA"));
    return rig;
  };
  Rig erased = job(false, {1, 2, 3, 4});
  EXPECT_TRUE(erased.ThenRead(2).Passes());
  EXPECT_EQ(erased.ReadBack(23, 0), Erased(2112));

  Rig all = job(true, {1, 2, 3, 4});
  Rig others = job(true, {1, 3, 4});
  EXPECT_TRUE(all.FailsOnly({2}));
  EXPECT_TRUE(all.Logged("No room for image block 23 on Skt2"));
  ASSERT_TRUE(others.Passes());
  EXPECT_TRUE(others.HoldsImage(1, 28, 23));
  EXPECT_TRUE(others.HoldsSameAs(all));
}

// ---- SAMSUNG ----

const KnownGoodJob kSamsung = {
    .id = 0x7C, .device = SmallPage8(32, 7), .settings = {{"SAMSUNG: Serial Data", 0x12345678u}}};

TEST(SamsungSkip, HidesItsTableInABlockThatItMarksBad) {
  Rig rig = kSamsung.MakeRig();
  ASSERT_TRUE(rig.OnlySockets({1, 2, 3}).Passes());
  EXPECT_TRUE(rig.HoldsImage(3, 21, 18, 10));
  EXPECT_TRUE(rig.IsErased(2, 28));
  // Zeroes over the whole page, spare bytes included, make the block look bad, so that it is left
  // alone.
  for (uint32_t page = 0; page < 4; ++page) EXPECT_EQ(rig.Page(1, 31, page), Filled(528, 0));
  // Behind BD come the number of bad blocks and then each block in two bytes, high byte first: 3
  // and 17.
  EXPECT_EQ(rig.Page(1, 31, 4), Hex("BD 02 00 03 00 11").PaddedTo(528));
  EXPECT_EQ(rig.Page(2, 31, 4), Hex("BD 00").PaddedTo(528));
  EXPECT_EQ(rig.Page(1, 31, 5), rig.ImagePage(31, 5).With(150, Hex("12 34 56 78")));
  EXPECT_TRUE(rig.HoldsImagePage(1, {31, 6}, {31, 6}));
}

// The table needs 2 + 2 * 264 = 530 bytes, two more than the page has; 263 blocks would fill it
// exactly.
TEST(SamsungSkip, FailsASocketWhoseTableOutgrowsThePage) {
  ExpectSocket2Fails(OnDevice(kSamsung, SmallPage8(300, 5, 290)),
                     {{RunOf(1, 264), "Too many bad blocks for the table on Skt2"}});
}

TEST(SamsungSkip, RefusesTinyPagesOnlyWhereThereIsASerialPage) {
  // The serial data ends at byte 154 of page 5, but these pages have 144 bytes. With five pages a
  // block there is no page 5, and the job passes.
  EXPECT_TRUE(RefusesPages(kSamsung, Nand(32, 6, 128, 16, 8)));
  EXPECT_TRUE(OnDevice(kSamsung, Nand(32, 5, 128, 16, 8)).MakeRig().Passes());
}

// ---- i.MX31 ----

const KnownGoodJob kMx31 = {
    .id = 0x86,
    .device = LargePage8(32, 9),
    .settings = {{"Bad Block Marker Offset", 1u}},
    .bad = {{1, {3, 10, 31}}, {3, {28, 29}}, {4, {24}}},
    .prepare = [](Rig& rig) {
      rig.PatchImage(28, 0, 0, Hex("B1 B1 0D 40").PaddedTo(1056, 0));
      // Records are 48 bytes long, and the block number is the second word of each.
      rig.PatchImage(28, 0, 100, Le32({1, 5})).PatchImage(28, 0, 148, Le32({255, 77}));
      rig.PatchImage(28, 0, 548, Le32({2, 31})).PatchImage(28, 0, 512, {0x12});
    }};

TEST(SkipMx31, PutsTheCorrectedInformationIntoTheFourHighestGoodBlocks) {
  Rig rig = kMx31.MakeRig();
  ASSERT_TRUE(rig.SelectOnly({}).AfterOtherDevices({{1, {1}}}).Passes());
  EXPECT_TRUE(rig.HoldsImage(1, 11, 9, 15));
  EXPECT_TRUE(rig.IsErased(1, 26));
  // The image's block numbers must become those of this device: 5 turns into 6 because block 3 is
  // bad, and 31 into 30, the highest good block. The codes at byte 518 of each sector are then
  // worked out anew.
  const Data sectors = rig.ImagePage(28, 0)
                           .Part(0, 1056)
                           .With(52, Le32({26}))
                           .With(68, Le32({3}))
                           .With(104, Le32({6}))
                           .With(518, Hex("3F F3 0F 33 03"))
                           .With(552, Le32({30}))
                           .With(528 + 518, Hex("66 AA 99 FF 03"));
  for (uint32_t block = 27; block <= 30; ++block) {
    EXPECT_EQ(rig.Bytes(1, block, 0, 0, 1056), sectors);
    EXPECT_NE(rig.Bytes(1, block, 2, 3 * 528 + 518, 5), rig.ImagePage(28, 2).Part(3 * 528 + 518, 5));
    EXPECT_TRUE(rig.HoldsImagePage(1, {block, 3}, {28, 3}));
    // Page 3 comes from image block 28 in all four copies, but page 8 from the image block of each
    // copy's own rank, 28 to 31.
    EXPECT_TRUE(rig.HoldsImagePage(1, {block, 8}, {block + 1, 8}));
  }
}

TEST(SkipMx31, AReadLeavesUnmappedBlocksErased) {
  Rig rig = OnDevice(kMx31, LargePage8(32, 8, 6)).MakeRig();
  ASSERT_TRUE(rig.OnlySockets({1}).ThenRead(1).Passes());
  // Four blocks for the information and six for bad ones leave 32 - 4 - 6 = 22, so 21 is the last
  // mapped block.
  EXPECT_EQ(rig.ReadBack(21, 0), rig.ImagePage(21, 0));
  EXPECT_EQ(rig.ReadBack(27, 0), Erased(2112));
}

TEST(SkipMx31, RefusesWhatDoesNotFit) {
  EXPECT_TRUE(kMx31.MakeRig().PatchImage(28, 0, 3, {0x41}).Raises(ERR_BLOCK_MAP));
  // Without spare bytes, offset 840 is data byte 824, and (824 - 4 - 100) / 48 = 15. Block 32 is
  // the first that the device lacks.
  EXPECT_TRUE(kMx31.MakeRig().PatchImage(28, 0, 840, Le32({32})).Raises(ERR_BLOCK_MAP, "Record 15"));
  EXPECT_TRUE(OnDevice(kMx31, LargePage8(32, 8, 29)).MakeRig().Raises(ERR_GENERAL, "no room"));
  EXPECT_TRUE(OnDevice(kMx31, LargePage16(32, 8)).MakeRig().Raises(ERR_GENERAL, "\"BB Marker Offset\""));
  EXPECT_TRUE(RefusesPages(kMx31, LargePage8(32, 7)));
  // Four sectors of 528 bytes need 2112 bytes, and this page has 2104.
  EXPECT_TRUE(RefusesPages(kMx31, Nand(32, 8, 2048, 56, 8)));
}

// ---- MB3000 ----

const KnownGoodJob kMb3000 = {
    .id = 0x7E, .device = LargePage16(32, 64), .bad = {{1, {1}}, {3, {5, 31}}, {4, {9}}}, .select = {{0, 1}}};

TEST(Mb3000, PairsEachBadBlockWithOneFromTheTop) {
  Rig rig(0x7E, ThisDevice());
  ASSERT_TRUE(rig.SelectOnly({{3, 3}}).Bad({{1, {3, 1023}}, {3, {1022, 1023}}}).Passes());
  EXPECT_TRUE(rig.HoldsImage(1, 4, 3));
  // After the count come pairs of a bad block and its partner, low byte first: 3 with 1022 and
  // 1023 with 1021. Block 1023 is bad and cannot serve as a partner.
  EXPECT_EQ(rig.Page(1, 0, 63),
            Hex("4E 52 02 00 03 00 FE 03 FF 03 FD 03").PaddedTo(2088) + Hex("A8 F6 FF 55").PaddedTo(24, 0));
  EXPECT_EQ(rig.Main(2, 0, 63), Hex("4E 52 00 00").PaddedTo(2048));
  EXPECT_EQ(rig.Bytes(3, 0, 63, 2, 10), Le16({2, 1022, 1021, 1023, 1020}));
}

TEST(Mb3000, RefusesWhatDoesNotFit) {
  Rig rig = OnDevice(kMb3000, LargePage16(300, 2, 130)).MakeRig();
  // 127 pairs behind the four-byte head make 4 + 127 * 4 = 512 bytes, the most that is accepted.
  EXPECT_TRUE(rig.Bad(2, RunOf(1, 127)).Passes());
  EXPECT_TRUE(rig.Bad(2, RunOf(1, 128)).FailsOnly({2}));
  EXPECT_TRUE(rig.Logged("Too many bad block !!!, abnormal flash, have to format"));
  rig.job().device.image_blocks = 301;
  EXPECT_TRUE(rig.Raises(ERR_GENERAL, "Image blks exceed device blks"));
  EXPECT_TRUE(RefusesPages(kMb3000, SmallPage8(32, 64)));
}

const KnownGoodJobs kJobs({kDodUdad, kDevovov, kCabs, kSamsung, kMx31, kMb3000});

}  // namespace
