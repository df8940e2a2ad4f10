/*
 * Programs simulated devices with chosen bad blocks and checks where the data, the replacements
 * and the block map end up. A test builds a rig from a handling type and a device, sets the
 * selection and the bad blocks, runs the job and compares device pages with expected bytes. Code
 * areas skip bad blocks, while elsewhere a bad block is replaced by one from a reserve at the top
 * of the device. Two adjacent copies of the map describe that reserve from the last block
 * downwards, which is why the expected entries run against the block order.
 */
#include "tests/support/KnownGoodJobs.h"

namespace {

// Marks the two reserve blocks that hold the map itself.
constexpr uint32_t kCopy = 0x7FFFFFFF;
// Marks a reserve block that is bad, or good but given up.
constexpr uint32_t kUnusable = 0x7FFFFFFE;
// The top bit, to which the number of the replaced block is added: 0x80000007 stands for block 7.
constexpr uint32_t kReplaces = 0x80000000;
// An erased entry, as found behind the last one in use.
constexpr uint32_t kFree = 0xFFFFFFFF;
constexpr char kSignature[] = "DBC095777A5CF72C";

const sim::Device k1024 = SmallPage8(1024, 2, 20);
const sim::Device k2048 = SmallPage8(2048, 2, 20);

// Entries begin behind a header of 32 bytes and take four bytes each. The block passed in must
// hold a copy of the map, usually the lower one.
Data Entries(Rig& rig, uint32_t socket, uint32_t block, uint32_t count) {
  return rig.Bytes(socket, block, 0, 32, 4 * count);
}

sim::Settings TiImages(uint32_t start1, uint32_t size1, uint32_t start2, uint32_t size2, uint32_t fs) {
  return {{"TI Parition: 1st Image Start Block", start1},
          {"TI Partition: 1st Image Code Size (blocks)", size1},
          {"TI Partition: 2nd Image Start Block", start2},
          {"TI Partition: 2nd Image Code Size (blocks)", size2},
          {"TI Partition: FS Image Start Block", fs}};
}

// Code in 0-3, 10-13, 20-23 and 30-33, each with six spare blocks; FlashFX from 100 on.
sim::Settings TiPartitions(const sim::Settings& changes = {}) {
  // The changes go in first, and emplace leaves a key that is already there alone, so they win
  // over the defaults below.
  sim::Settings settings = changes;
  for (const uint32_t number : {1, 2, 3, 4, 5}) {
    const std::string name = "TI Partition " + std::to_string(number);
    settings.emplace(name + " Start", number == 5 ? 100 : 10 * number - 10);
    // Partition 2, for example, gets blocks 10 to 19. The last one has an open end, which suits
    // devices of different sizes.
    settings.emplace(name + " End", number == 5 ? 0xFFFFFFFF : 10 * number - 1);
    settings.emplace(name + " Length", 4u);
  }
  return settings;
}

// Besides bad blocks among the data, sockets 1, 3 and 4 each have one among the top three blocks,
// so the map has to find its pair in different places.
const BadBlocksBySocket kBad = {{1, {3, 17, 1023}}, {3, {5, 6, 20, 1021}}, {4, {9, 1022}}};
const BadBlocksBySocket kBadOf128 = {{1, {3, 17, 127}}, {3, {5, 20, 125}}, {4, {9, 126}}};

const KnownGoodJobs kJobs({
    {.id = 0x0C, .device = k1024, .bad = kBad, .select = {{0, 24}}},
    {.id = 0x0E,
     .device = SmallPage8(1152, 2),
     .bad = {{1, {3, 129}}, {3, {5, 6, 1151}}, {4, {130}}},
     .select = {{0, 8}, {120, 132}},
     .prepare =
         [](Rig& rig) {
           // Blocks below 128 skip within their own area. Socket 3 loses two of them, 5 and 6, so
           // the last image blocks there must be erased for the rest to fit.
           rig.ImageBlocks(133).BlankImageBlocks({124, 127});
         }},
    {.id = 0x64, .device = k1024, .bad = kBad, .select = {{0, 24}, {999, 999}}},
    {.id = 0x67, .device = k1024, .bad = kBad, .select = {{0, 24}}},
    {.id = 0x46, .device = k1024, .settings = TiImages(1, 4, 8, 4, 16), .bad = kBad, .select = {{0, 24}}},
    {.id = 0x5C,
     .device = SmallPage8(400, 2),
     .settings = TiPartitions(),
     .bad = {{1, {3, 101}}, {3, {11, 12, 399}}, {4, {104}}},
     .select = {{0, 108}}},
    {.id = 0x4C,
     .device = SmallPage16(256, 2),
     .bad = {{1, {3, 17, 255}}, {3, {5, 6}}, {4, {9, 254}}},
     .select = {{0, 24}}},
    {.id = 0x8E,
     .device = LargePage16(256, 2),
     .bad = {{1, {3, 255}}, {3, {5, 6}}, {4, {2, 254}}},
     .select = {{0, 7}}},
    {.id = 0x5B,
     .device = SmallPage8(128, 2, 8),
     .settings = TiImages(1, 4, 8, 4, 16),
     .bad = kBadOf128,
     .select = {{0, 24}}},
    {.id = 0x8D,
     .device = SmallPage16(128, 2, 8),
     .settings = TiImages(0, 4, 8, 4, 16),
     .bad = kBadOf128,
     .select = {{0, 24}}},
});

// The reserve covers blocks 1000 to 1023. The search for the map's pair starts at the top, and
// replacements are then taken downwards from below it.
TEST(FlashFx, Version111KeepsItsMapAndReplacementsAtTheTop) {
  Rig rig(0x0C, ThisDevice());
  rig.SelectOnly({{7, 8}}).Bad({{1, {7, 1023}}, {2, {7, 8, 1018, 1022}}, {3, {1000, 1021}}});
  // Socket 4 has had a device with bad blocks before; its present one has none and must get a
  // plain map.
  rig.AfterOtherDevices({{4, {7, 8, 1023}}}).ThenRead(2);
  ASSERT_TRUE(rig.Passes());
  const Data copy0 =
      (Hex(kSignature) + Hex("E8030080 1180 0000 E8030080 1180 0008") + Erased(8) + Le32({kCopy, kCopy}))
          .PaddedTo(2112);
  EXPECT_EQ(rig.Page(4, 1022, 0), copy0);
  // The copies differ in two bytes: 0000 in the lower block and FFFF in the upper one.
  EXPECT_EQ(rig.Page(4, 1023, 0), copy0.With(14, Hex("FFFF")));
  EXPECT_TRUE(rig.IsErased(4, 1023, 1));
  EXPECT_TRUE(rig.HoldsImage(4, 7, 7, 2));

  // Entry 0 is block 1023, which is bad. The copies are in 1022 and 1021, and entry 3 says that
  // 1020 replaces block 7.
  EXPECT_EQ(Entries(rig, 1, 1021, 5), Le32({kUnusable, kCopy, kCopy, kReplaces + 7, kFree}));
  EXPECT_TRUE(rig.HoldsImage(1, 1020, 7));
  // Block 1023 is good but has no good neighbour, since 1022 is bad, so it is given up and the
  // copies move to 1021 and 1020. Bad block 1018 then pushes the replacement of block 8 on to
  // 1017.
  EXPECT_EQ(Entries(rig, 2, 1020, 8),
            Le32({kUnusable, kUnusable, kCopy, kCopy, kReplaces + 7, kUnusable, kReplaces + 8, kFree}));
  EXPECT_TRUE(rig.HoldsImage(2, 1017, 8));
  EXPECT_EQ(rig.ReadBack(8, 63), rig.ImagePage(8, 63));
  // The reserve's first block looks for a replacement, but gets no entry.
  EXPECT_EQ(Entries(rig, 3, 1022, 4), Le32({kCopy, kCopy, kUnusable, kFree}));
  // 1000 blocks of 64 pages with 2112 bytes each, spare bytes included.
  EXPECT_TRUE(rig.Logged("Max user data size = 135168000 bytes"));
}

// The first field is the number of blocks in the mapped area, such as E8 03 for 1000. On 16-bit
// devices the two bytes of each word change places, which turns it into 03 E8.
TEST(FlashFx, EachSchemeHasItsOwnHeader) {
  const struct {
    uint32_t id;
    sim::Device device;
    const char* from_byte_8;
    sim::Settings settings = {};
  } kCases[] = {
      {0x0C, SmallPage8(1024, 32), "E8030080 0040 0000 E8030080 0040 0002 FFFF FFFF FFFF"},
      {0x0C, SmallPage8(1024, 129),
       "E8030080 0082 0000 E8030080 0082 0002 FFFF FFFF FFFF"},  // parity of 0x10200
      {0x0E, k2048, "D0070080 0004 0000 D0070080 0004 0002 FFFF FFFF FFFF"},
      {0x64, ThisDevice(), "E8030080 0080 0000 E8030080 0080 0002 FFFF FFFF FFFF"},
      {0x67, LargePage16(1024, 2), "E8030080 0008 0000 E8030080 0008 0002 FFFF FFFF FFFF"},
      {0x46, LargePage8(1024, 3), "E8030080 0098 0000 E8030080 0098 0002 FFFF FFFF FFFF"},
      {0x5C, k1024, "87030080 0004 0000 87030080 0004 0002 FFFF 1500 1500", TiPartitions()},
      {0x4C, ThisDevice(), "03E88000 8011 0000 03E88000 8011 0800 FFFF 8018 8018"},
      {0x5B, k1024, "6B030000 0004 0000 6B030000 0004 0002 FFFF 1500 1500"},
      {0x8D, LargePage16(1024, 2, 20), "03478000 0800 0000 03478000 0800 0800 FFFF 8014 8014"},
  };
  for (const auto& each : kCases) {
    SCOPED_TRACE(each.id);
    Rig rig(each.id, each.device);
    rig.Set(each.settings).OnlySockets({1}).ImageBlocks(1).SelectOnly({{0, 0}}).Steps({Step::kProgram});
    ASSERT_TRUE(rig.Passes());
    // The lower copy is in the last block but one, as these devices have no bad blocks. The
    // signature in the first eight bytes is left out.
    EXPECT_EQ(rig.Bytes(1, each.device.blocks - 2, 0, 8, 24), Hex(each.from_byte_8) + Erased(2));
  }
}

TEST(FlashFx, FailsTheSocketWhoseReplacementsLeaveTheReserve) {
  Rig rig(0x0C, k1024);
  // Socket 2 gives up 1023, has 1022 bad and puts the map into 1021 and 1020. That leaves 1019 to
  // 1000, exactly the 20 places it needs, while socket 1 needs one more. Socket 4 has 22 places
  // for 23 bad blocks.
  rig.SelectOnly({{0, 30}, {999, 999}})
      .Bad({{1, RunOf(1, 21, {1022})}, {2, RunOf(1, 20, {1022})}, {4, RunOf(1, 23)}});
  EXPECT_TRUE(rig.FailsOnly({1, 4}));
  // The number counts all the bad blocks of the socket, and DUT4 is socket 1: the numbering runs
  // the other way round.
  EXPECT_TRUE(rig.Logged("Reserved block array too small, need:22 blocks on DUT4 "));
  EXPECT_TRUE(rig.Logged("Reserved block array too small, need:23 blocks on DUT1 "));
  EXPECT_TRUE(rig.HoldsImage(2, 1000, 20));

  // With block 0 left out, block 1000 is the image's.
  EXPECT_TRUE(rig.Set("Bad block handling type", 0x64).FailsOnly({1, 2, 4}));
  EXPECT_TRUE(rig.StopOnFailure().Raises(ERR_GENERAL, "unexpected number or position of bad blocks"));
}

TEST(FlashFx, FailsTheSocketWhoseMapFindsNoTwoAdjacentBlocks) {
  for (const uint32_t id : {0x4C, 0x8E}) {
    Rig rig(id, LargePage8(256, 2));  // a reserve of six
    // The reserve is 250 to 255, and its good blocks 251, 253 and 255 have no good neighbour.
    rig.SelectOnly({{0, 0}}).Bad(3, {250, 252, 254});
    EXPECT_TRUE(rig.FailsOnly({3}));
    EXPECT_TRUE(rig.Logged("Reserved block array too small, need:3 blocks on DUT2 "));
  }
}

TEST(FlashFx, FailsTheSocketThatNeedsMoreEntriesThanThePageHas) {
  Rig rig(0x5B, SmallPage8(512, 2, 200));
  // A 512-byte page has (512 - 32) / 4 = 120 entries. Socket 3 uses 2 + 118 and just fits, socket
  // 1 needs 121. So does socket 2: its 117 replacements come on top of two copies, bad block 510
  // and block 511, which is given up.
  rig.SelectOnly({{0, 0}}).Bad({{1, RunOf(130, 119)}, {2, RunOf(130, 117, {510})}, {3, RunOf(130, 118)}});
  EXPECT_TRUE(rig.FailsOnly({1, 2}));
  EXPECT_TRUE(rig.Logged("Map table is too small for 119 blocks on DUT4 "));
  EXPECT_TRUE(rig.Logged("Map table is too small for 118 blocks on DUT3 "));

  Rig far_down(0x4C, SmallPage8(5200, 2));  // a reserve of 121
  // In this scheme an entry's position follows from its block. Block 5080 is 119 below the top and
  // takes the last of the 120 entries; 5079 would need one more.
  far_down.OnlySockets({1, 2}).SelectOnly({{0, 0}}).Steps({Step::kProgram}).Bad({{1, {5079}}, {2, {5080}}});
  EXPECT_TRUE(far_down.FailsOnly({1}));
}

TEST(FlashFx, BroadcomSkipsInItsBootArea) {
  Rig rig(0x0E, k2048);
  rig.ImageBlocks(201).SelectOnly({{0, 6}, {124, 130}, {200, 200}}).BlankImageBlocks({127, 127});
  // Image block 127 is erased and needs no place, so the boot area below 128 can absorb one bad
  // block. Socket 2 has two, and its image block 126 would land on 128.
  rig.Bad({{1, {5, 200}}, {2, {5, 6}}});
  EXPECT_TRUE(rig.FailsOnly({2}));
  EXPECT_TRUE(rig.Logged("No room for image block 126 on Skt2"));
  EXPECT_TRUE(rig.HoldsImage(1, 125, 124, 3));
  EXPECT_TRUE(rig.HoldsImage(1, 128, 128));
  // Behind the boot area nothing skips: bad block 200 is replaced by 2045, the first block below
  // the map.
  EXPECT_TRUE(rig.HoldsImage(1, 2045, 200));
  EXPECT_EQ(Entries(rig, 1, 2046, 4), Le32({kCopy, kCopy, kReplaces + 200, kFree}));
  EXPECT_TRUE(rig.ImageBlocks(2025).Raises(ERR_IMAGE_TOO_LARGE));
}

TEST(FlashFx, CustomSchemeLeavesBlock0Out) {
  Rig rig(0x64, k1024);
  rig.SelectOnly({{0, 1}, {999, 999}}).Bad(1, {1, 1000});
  ASSERT_TRUE(rig.Passes());
  EXPECT_TRUE(rig.IsErased(2, 0));
  EXPECT_TRUE(rig.HoldsImage(2, 1, 0, 2));
  EXPECT_TRUE(rig.HoldsImage(2, 1000, 999));
  // The entries name device blocks, not image blocks. Image blocks 0 and 999 belong in 1 and 1000,
  // and those are the numbers recorded.
  EXPECT_EQ(Entries(rig, 1, 1022, 5), Le32({kCopy, kCopy, kReplaces + 1, kReplaces + 1000, kFree}));
  EXPECT_TRUE(rig.HoldsImage(1, 1021, 0));
  EXPECT_TRUE(rig.HoldsImage(1, 1020, 999));
}

TEST(FlashFx, SpecialMarksNeedBothOfTheirWords) {
  const auto bad_blocks_seen = [](uint32_t id, const sim::Device& device, const Data& both) {
    Rig rig(id, device);
    // Block 3 gets the whole pattern, block 4 just its beginning and block 5 just its end. The log
    // may list block 3 alone.
    rig.Steps({}).Preset(1, 3, 0, 512, both).Preset(1, 4, 0, 512, both.Part(0, 2));
    rig.Preset(1, 5, 0, 514, both.Part(2));
    return rig.Logged("Skt1 bad blocks= < 1> 3,");
  };
  EXPECT_TRUE(bad_blocks_seen(0x67, k1024, Hex("00 FF FF FF FF 00")));
  EXPECT_TRUE(bad_blocks_seen(0x4C, SmallPage16(256, 2), Hex("0000 FFFF 0000")));
}

// Block 1023 stands alone above bad block 1022 and cannot hold a copy of the map, but here it
// serves as the replacement for block 10.
TEST(FlashFx, Version3GivesNoGoodBlockUp) {
  Rig rig(0x4C, k1024);
  rig.SelectOnly({{10, 11}}).Bad(4, {10, 11, 1005, 1022});
  ASSERT_TRUE(rig.Passes());
  // Bad block 1005 is recorded at its own position, 1023 - 1005 = 18, although no replacement
  // search came that far.
  EXPECT_EQ(rig.Page(4, 1020, 0).Part(32), Le32({kReplaces + 10, kUnusable, kCopy, kCopy, kReplaces + 11})
                                               .PaddedTo(496)
                                               .With(4 * 18, Le32({kUnusable})));
  EXPECT_TRUE(rig.HoldsImage(4, 1023, 10));
  EXPECT_TRUE(rig.HoldsImage(4, 1019, 11));
  // The index is hexadecimal: 12 stands for 18, and so for block 1005.
  EXPECT_TRUE(rig.Logged("RBA area bad blocks - Skt:0 Index:12"));
  // More bad blocks than the reserve can replace fail their socket alone.
  EXPECT_TRUE(rig.Bad(4, RunOf(1, 23)).FailsOnly({4}));
  // The 24 blocks of the reserve, less two for the map, can replace 22.
  EXPECT_TRUE(rig.Logged("Reserved block array too small, need:23 blocks on DUT1 "));
}

TEST(FlashFx, MarvellPagesCarrySectorCodes) {
  Rig narrow(0x8E, LargePage8(1024, 2));
  Rig wide(0x8E, LargePage16(1024, 2));
  ASSERT_TRUE(narrow.SelectOnly({{0, 0}}).Passes());
  ASSERT_TRUE(wide.SelectOnly({{0, 0}}).Passes());
  EXPECT_EQ(narrow.Spare(1, 1022, 0), Erased(40) + Hex("0CE0FFFC0700") + Filled(18, 0x00));
  // The same code as on the narrow device, with the two bytes of each word exchanged.
  EXPECT_EQ(wide.Spare(1, 1022, 0), Erased(40) + Hex("E00CFCFF0007") + Filled(18, 0x00));
  EXPECT_EQ(wide.Bytes(1, 1022, 0, 0, 8), Hex("C0DB 7795 5C7A 2CF7"));
}

TEST(FlashFx, TiImagesSkipIntoTheirPadding) {
  Rig rig(0x46, k1024);
  // Image 2 starts at block 88, and image 1 reaches block 85, which leaves two blocks of padding.
  // Socket 4 has three bad blocks below 88, one too many.
  rig.SelectOnly({{0, 130}})
      .Bad({{1, {50, 87, 88, 100, 129}}, {2, {90}}, {3, RunOf(90, 16)}, {4, {50, 60, 70}}});
  EXPECT_TRUE(rig.FailsOnly({3, 4}));
  EXPECT_TRUE(rig.Logged("too many bad blocks in Image 1 on the device need:2 blocks of padding on DUT4 "));
  EXPECT_TRUE(rig.Logged("too many bad blocks in Image 2 on the device need:15 blocks of padding on DUT3 "));
  EXPECT_TRUE(rig.HoldsImage(1, 0, 0, 50));
  EXPECT_TRUE(rig.HoldsImage(1, 51, 50, 36));
  // Image 2 skips on its own: its first block is bad, so it begins at 89, whatever image 1 has
  // lost.
  EXPECT_TRUE(rig.HoldsImage(1, 89, 88, 11));
  EXPECT_TRUE(rig.HoldsImage(1, 101, 99, 14));
  EXPECT_TRUE(rig.IsErased(1, 115));
  // The bad blocks in the code images take replacements too. 50, 87, 88 and 100 use 1021 to 1018,
  // and 129 gets the next one.
  EXPECT_TRUE(rig.HoldsImage(1, 1017, 129));
  EXPECT_EQ(Entries(rig, 2, 1022, 4), Le32({kCopy, kCopy, kReplaces + 90, kFree}));
}

TEST(FlashFx, TiBlocksBelowImage1MustNotReachIt) {
  Rig rig(0x5B, SmallPage8(64, 2, 8));
  rig.Set(TiImages(4, 2, 10, 2, 16)).Bad(1, {2, 4});
  // Bad block 2 pushes image block 3 on to block 4, where image 1 begins.
  EXPECT_TRUE(rig.FailsOnly({1}));
  EXPECT_TRUE(rig.Logged("No room for image block 3 on Skt1"));
  // Erased, block 3 is left out as if it were not selected.
  const auto erased_job = [](bool deselected) {
    Rig job(0x5B, SmallPage8(64, 2, 8));
    job.Set(TiImages(4, 2, 10, 2, 16)).Bad(1, {2, 4}).BlankImageBlocks({3, 3});
    if (deselected) job.Deselect({{3, 3}});
    return job;
  };
  Rig erased = erased_job(false);
  Rig deselected = erased_job(true);
  ASSERT_TRUE(erased.Passes());
  ASSERT_TRUE(deselected.Passes());
  EXPECT_TRUE(erased.HoldsSameAs(deselected));
  ASSERT_TRUE(rig.Deselect({{3, 3}}).Passes());
  EXPECT_TRUE(rig.HoldsImage(1, 3, 2));
  // Image 1 skips its own bad block 4 and moves to 5 and 6.
  EXPECT_TRUE(rig.HoldsImage(1, 5, 4, 2));
}

TEST(FlashFx, XLoaderMapCountsFromTheFileSystem) {
  Rig rig(0x8D, k1024);
  rig.SelectOnly({{60, 60}, {300, 301}}).Bad(1, {60, 300, 301, 302});
  ASSERT_TRUE(rig.Passes());
  // Numbers count from block 165, where the file system starts: 300 - 165 = 0x87. Bad block 302 is
  // not selected, and its entry 0x89 lacks the top bit. Bad block 60 lies in a code area and gets
  // no entry.
  EXPECT_EQ(Entries(rig, 1, 1022, 6), Le32({kCopy, kCopy, 0x80000087, 0x80000088, 0x89, kFree}));
  EXPECT_TRUE(rig.HoldsImage(1, 61, 60));
  EXPECT_TRUE(rig.HoldsImage(1, 1021, 300));
  EXPECT_TRUE(rig.Logged("2nd ptn, start at blk #53, total #56 blks"));
}

TEST(FlashFx, TiPartitionsSkipEachOnItsOwn) {
  Rig rig(0x5C, k1024);
  rig.Set(TiPartitions())
      .SelectOnly({{0, 101}, {500, 500}})
      .Bad({{1, {11, 500}}, {2, RunOf(21, 7)}})
      .ThenRead(1);
  EXPECT_TRUE(rig.FailsOnly({2}));
  // This message counts partitions from 0, so 2 is the third, and it names the socket by its own
  // number.
  EXPECT_TRUE(rig.Logged("Not enough blocks in partition 2 on DUT2 "));
  EXPECT_TRUE(rig.HoldsImage(1, 12, 11, 3));
  EXPECT_TRUE(rig.IsErased(1, 15));
  EXPECT_TRUE(rig.HoldsImage(1, 20, 20, 4));
  EXPECT_TRUE(rig.HoldsImage(1, 1021, 500));
  EXPECT_EQ(rig.Page(1, 1022, 0).Part(32),
            Le32({kCopy, kCopy, kReplaces + 400}).PaddedTo(496).With(483, {0x1E}));
  // Block 50 was selected but belongs to no partition, so it was not programmed.
  EXPECT_EQ(rig.ReadBack(50, 0), Erased(528));

  // The first partition's spare blocks are now the second one's data.
  rig.Set("TI Partition 2 Start", 4).Bad(2, {1});
  EXPECT_TRUE(rig.FailsOnly({2}));
}

TEST(FlashFx, RefusesWhatCannotBeLaidOut) {
  // Changes the size of the image alone, so that it no longer matches the device.
  const auto with_image_blocks = [](uint32_t blocks) {
    sim::Device device = k1024;
    device.image_blocks = blocks;
    return device;
  };
  const struct {
    uint32_t id;
    sim::Device device;
    sim::Settings settings;
    const char* message;
    HOST_ERROR_E code = ERR_GENERAL;
  } kCases[] = {
      {0x0C, SmallPage8(1023, 2), {}, "no room for the two map blocks"},
      {0x0E, SmallPage8(1151, 2), {}, "no room for the two map blocks"},
      {0x0E, SmallPage8(64, 2), {}, "no room for the two map blocks"},
      {0x5B, k1024, {{"BB: max allowed", 1u}}, "no room for the two map blocks"},
      {0x0C, with_image_blocks(23), {}, "No blocks are left"},
      {0x0C, with_image_blocks(1025), {}, "Image blks exceed device blks"},
      {0x0C, Nand(1024, 2, 256, 8, 8), {}, "page is too small", ERR_CONFIG},
      {0x8E, k1024, {}, "page is too small", ERR_CONFIG},
      {0x46, k1024, TiImages(8, 0, 8, 4, 16), "Image 1 followed by 2 then File System"},
      {0x46, k1024, TiImages(1, 8, 8, 4, 16), "Image 1 runs into Image 2"},
      {0x5B, k1024, TiImages(1, 7, 8, 0xFFFFFFFF, 16), "Image 2 runs into the File System"},
      {0x8D, k1024, TiImages(1, 7, 8, 8, 1005), "File System starts beyond the user area"},
      {0x5C, k1024, {}, "Missing parameter: TI Partition 1 Start"},
      {0x5C, k1024, TiPartitions({{"TI Partition 5 End", 1025u}}), "End Address exceeds device size."},
      {0x5C, k1024, TiPartitions({{"TI Partition 5 Start", 1024u}}), "Start Address exceeds device size."},
      {0x5C, k1024, TiPartitions({{"TI Partition 2 End", 9u}}), "Start address exceeds end address."},
      {0x5C, k1024, TiPartitions({{"TI Partition 2 Length", 11u}}), "Length exceeds partition size."},
      {0x5C, k1024, TiPartitions({{"TI Partition 2 Start", 3u}}), "Partition overlap."},
      {0x5C, k1024, TiPartitions({{"TI Partition 4 End", 100u}}), "runs into the FlashFX partition"},
      {0x5C, k1024, TiPartitions({{"TI Partition 4 End", 1024u}}), "endPart<m_lastDeviceBlock",
       ERR_CHECK_FAILED},
  };
  for (const auto& each : kCases) {
    // The image is blank, so a refusal must come from the layout and not from data that finds no
    // place.
    EXPECT_TRUE(Rig(each.id, each.device).Set(each.settings).BlankImage().Raises(each.code, each.message));
  }
}

}  // namespace
