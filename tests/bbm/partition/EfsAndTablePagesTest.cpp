/*
 * Runs bad block schemes on simulated devices with several sockets and checks where each image
 * block ends up, what stays erased and how a job is refused. The first tests cover a boot part
 * followed by a file system with a start of its own, the later ones schemes that put a table of
 * bad blocks into page 0 of a block. A test builds a Rig from a job id and a device, narrows the
 * image blocks in use, gives sockets their bad blocks and then asks for the outcome. Sockets get
 * different bad blocks, so that one run also shows whether a failing chip leaves the others alone.
 */
#include "tests/bbm/partition/LeftOutBlocks.h"
#include "tests/bbm/partition/SparseJobs.h"

// The jobs below name these two queries explicitly: 0x55 runs once with a query and once without,
// and 0x3B needs its query again in EachSchemeHasItsOwnObjections.
BB_SCHEME_QUERY(BBMgr_Qualcomm6550);
BB_SCHEME_QUERY(BBMgr_Qualcomm6550EFS);

namespace {

// All three values are block numbers or counts. The boot part starts at block 0, and the image's
// file system start goes to the device's: Efs(8, 12, 14) moves image block 88 to block 90 on a
// chip without bad blocks.
sim::Settings Efs(uint32_t boot_size, uint32_t image_start, uint32_t device_start) {
  return {{"EFS: Boot/Code Partition Size", boot_size},
          {"EFS: Image Start block", image_start},
          {"EFS: Device Start block", device_start}};
}

sim::Device ZivDevice(uint32_t max_bad = 64, uint32_t blocks = 2048) {
  return SmallPage8(blocks, 2, max_bad);
}

// The bad blocks of 0x18 and 0x20 include the block that would hold the table, 8194 and 8184, so
// the table itself has to move on some sockets. The used ranges keep the image blocks at both
// sides of a partition boundary.
const KnownGoodJobs kJobs({
    {.id = 0x24},
    {.id = 0x37},
    {.id = 0x55},
    {.id = 0x55, .query = QueryBBScheme_BBMgr_Qualcomm6550},
    {.id = 0x09, .settings = Efs(8, 12, 12)},
    {.id = 0x0F, .settings = Efs(8, 12, 12)},
    {.id = 0x38, .settings = Efs(8, 11, 12)},
    {.id = 0x3B, .query = QueryBBScheme_BBMgr_Qualcomm6550EFS, .settings = Efs(8, 12, 12)},
    {.id = 0x45, .device = LargePage16(32, 2), .settings = Efs(8, 12, 12)},
    {.id = 0x2B, .settings = Efs(8, 12, 12)},
    {.id = 0x61, .device = SmallPage8(96, 2), .settings = Efs(70, 80, 80)},
    {.id = 0x18,
     .device = SmallPage8(8200, 2),
     .bad = {{1, {8194, 8199}}, {3, {8195, 8196}}, {4, {8197}}},
     .prepare = UsingOnly({{0, 1}, {8192, 8195}})},
    {.id = 0x20,
     .device = SmallPage8(8192, 2),
     .bad = {{1, {3, 17}}, {3, {20, 21, 8184}}, {4, {9}}},
     .prepare = UsingOnly({{2, 4}, {16, 20}})},
    {.id = 0x1B, .device = ZivDevice(), .prepare = UsingOnly({{0, 20}, {990, 993}, {1982, 1983}})},
});

TEST(Efs, TheDefaultsPutTheFileSystemAt1023) {
  Rig rig(0x09, SmallPage8(2048, 2, 40));
  // HoldsImage takes the device block first and the image block second. On socket 4, bad block 10
  // moves image block 899 to 900, where the boot part ends. The file system counts afresh from
  // 1023: blocks 10 and 950 do not move it, only 1024 does.
  UseOnly(rig, {{899, 1024}, {2007, 2008}}).Bad(4, {10, 950, 1024});
  ASSERT_TRUE(rig.Passes());
  EXPECT_TRUE(rig.HoldsImage(4, 900, 899));
  EXPECT_TRUE(rig.IsErased(4, 901));
  EXPECT_TRUE(rig.HoldsImage(4, 1023, 1023));
  EXPECT_TRUE(rig.HoldsImage(4, 1025, 1024));
  EXPECT_TRUE(rig.HoldsImage(1, 2007, 2007));
  EXPECT_TRUE(rig.IsErased(1, 2008));

  // A device that ends inside the boot part.
  Rig small(0x09, SmallPage8(16, 2));
  ASSERT_TRUE(small.Bad(1, {3}).Passes());
  EXPECT_TRUE(small.HoldsImage(1, 4, 3, 9));
}

TEST(Efs, ABootPartBeyondTheImagesFsStartLeavesNoGap) {
  Rig rig(0x09, SmallPage8(32, 2));
  // The boot part takes image blocks 0-9, past the image's file system start of 8. What follows
  // it, image block 10, goes to the device start of 12, so 18 blocks from there hold image blocks
  // 10-27.
  ASSERT_TRUE(rig.Set(Efs(10, 8, 12)).Passes());
  EXPECT_TRUE(rig.HoldsImage(1, 0, 0, 10));
  EXPECT_TRUE(rig.HoldsImage(1, 12, 10, 18));
}

TEST(Efs, EachSchemeHasItsOwnObjections) {
  const std::string kFsStart = "Device FS Start block is bad on DUT 1.";
  const std::string kAll = "Reserved block array too small, need:3 blocks on DUT2 ";
  const std::string kBefore =
      "There are too many bad blocks before the FS start on the device need:2 blocks of padding on DUT3 ";
  const struct {
    uint32_t id;
    std::vector<uint32_t> failed;
    std::vector<std::string> lines;
  } kCases[] = {
      {0x09, {1, 3}, {kFsStart, kBefore}},
      {0x45, {1, 3}, {kFsStart, kBefore}},
      {0x0F, {2, 3}, {kAll}},
      {0x38, {2, 3}, {kAll}},
      {0x3B, {3}, {kBefore}},
      {0x2B, {3}, {kBefore}},
      {0x61, {1, 2, 3}, {kFsStart, kAll}},
  };
  for (const auto& [id, failed, lines] : kCases) {
    Rig rig(id, SmallPage8(80, 2));
    if (id == 0x3B) rig.Scheme(QueryBBScheme_BBMgr_Qualcomm6550EFS);
    // Boot blocks 0-67, two spare blocks and the file system from 70 on. Each socket tests one
    // place: 1 the file system's start, 2 the blocks right behind it, 3 the space before it, where
    // only 67 good blocks are left for 68. Socket 4 uses up both spares, with image blocks 66 and
    // 67 in 68 and 69, and still passes.
    UseOnly(rig, {{66, 71}}).Set(Efs(68, 70, 70));
    rig.Bad(1, {70}).Bad(2, {71, 72, 73}).Bad(3, {1, 2, 69}).Bad(4, {64, 65});
    EXPECT_TRUE(rig.FailsOnly(failed)) << id;
    for (const std::string& line : lines) EXPECT_TRUE(rig.Logged(line)) << id;
    EXPECT_TRUE(rig.HoldsImage(4, 68, 66, 2)) << id;
  }
}

TEST(Efs, ARefusalNamesTheSchemesOwnSource) {
  const std::pair<uint32_t, const char*> kCases[] = {
      {0x0F, "..\\BBMgr_QualcommEFS.cpp"},
      {0x45, "..\\BBMgr_QualcommEFS_BBMark.cpp"},
      {0x2B, "..\\BBMgr_QualcommSkipEFS.cpp"},
      {0x61, "..\\BBMgr_ZA120.cpp"},
  };
  for (const auto& [id, source] : kCases) {
    Rig rig(id, SmallPage8(16, 2));
    // One setting is wrong for all four schemes, a device start of 12 below the image start of 13,
    // so only the source name tells them apart.
    ASSERT_TRUE(rig.Set(Efs(8, 13, 12)).Raises(ERR_GENERAL));
    EXPECT_EQ(rig.Run().raised()->file, source);
  }
}

TEST(Efs, OnlyOneSchemeReadsTheGap) {
  for (const uint32_t id : {0x09, 0x2B}) {
    Rig rig(id, SmallPage8(32, 2));
    // Leaving out the erase keeps the preset byte in block 11. Blocks 8-11 are the gap, and the
    // two bad blocks put logical block 9 in block 11: scheme 0x2B returns the preset there, while
    // 0x09 returns erased data without showing the chip's content.
    rig.Set(Efs(8, 12, 12)).Bad(1, {3, 4}).Preset(1, 11, 0, 0, Hex("12")).Steps({Step::kProgram}).ThenRead(1);
    ASSERT_TRUE(rig.Passes());
    EXPECT_EQ(rig.ReadBack(9, 0), id == 0x2B ? Hex("12").PaddedTo(528) : Erased(528));
    EXPECT_EQ(rig.ReadBack(10, 0), Erased(528));
    EXPECT_EQ(Deselected(rig), "8-11");
    EXPECT_EQ(Deselected(rig, BLOCK_LIST_ERASE), "");
  }
}

// The file system's last block, 91, lies in block 93 of a device without bad blocks, and socket 2's three
// push it off the device.
TEST(Efs, ABlockPushedOffTheDeviceIsLeftOutWhileErasedAndFailsOnlyItsSocketOtherwise) {
  // A function, because ErasedAsDeselected needs a fresh rig for each of its two runs. The file
  // system moves by 2, and socket 2's bad blocks, all behind block 14, add 3: image blocks 88-90
  // fill 93-95, and 91 would need block 96 of a device that ends at 95.
  const auto job = [] {
    Rig rig(0x09, SmallPage8(96, 2));
    UseOnly(rig, {{88, 91}}).Set(Efs(8, 12, 14)).Bad(2, {20, 21, 22});
    return rig;
  };
  Rig with_data = job();
  EXPECT_TRUE(with_data.FailsOnly({2}));
  EXPECT_TRUE(FailsForNoRoom(with_data, 2, 91));
  EXPECT_TRUE(with_data.HoldsImage(2, 93, 88, 3));
  for (const uint32_t socket : {1, 3, 4}) EXPECT_TRUE(with_data.HoldsImage(socket, 90, 88, 4));

  Rig erased = ErasedAsDeselected(job, {91, 91}, 2);
  EXPECT_EQ(erased.ReadBack(90, 1), erased.ImagePage(90, 1));
  EXPECT_EQ(erased.ReadBack(91, 0), Erased(528));
}

// A device FS start that leaves the file system no room on any device fails each socket that would have
// data there.
TEST(Efs, AFileSystemWithoutRoomFailsEverySocket) {
  // The first start moves image block 91 by 5 to block 96, one past the end. The second moves 13
  // to 0xFFFFFFFF + 1, which wraps to block 0 in 32 bits, so a range check after the addition
  // would let it through.
  for (const auto& [settings, block] : {std::pair{Efs(8, 12, 17), 91u}, {Efs(8, 12, 0xFFFFFFFF), 13u}}) {
    Rig rig(0x09, SmallPage8(96, 2));
    UseOnly(rig, {{block, block}}).Set(settings);
    for (const uint32_t socket : {1, 2, 3, 4}) EXPECT_TRUE(FailsForNoRoom(rig, socket, block));
  }
}

TEST(Efs, TheSpecialMarkIsInWords0And5) {
  Rig rig(0x45, LargePage8(16, 2));
  // Without steps the run only looks for bad blocks. Block 2 has just the first spare byte cleared
  // and must count as good; block 3 has bytes 0 and 5 cleared and is the one reported.
  rig.Steps({}).Preset(1, 2, 0, 2048, Hex("00")).Preset(1, 3, 0, 2048, Hex("00 FF FF FF FF 00"));
  EXPECT_TRUE(rig.Logged("Skt1 bad blocks= < 1> 3,"));
}

TEST(Efs, TheFirstZoneHasPaddingOfItsOwn) {
  Rig rig(0x61, SmallPage8(96, 2, 8));
  // The first zone is blocks 0-63 for image blocks 0-58, which leaves 5 spares. Socket 1 uses all
  // 5, so 58 lies in 63, and its bad block 64 affects only the next zone. Socket 2 has 6 bad
  // blocks in the first zone, one too many.
  rig.Set(Efs(70, 80, 80)).Bad(1, {1, 2, 3, 4, 5, 64}).Bad(2, RunOf(58, 6));
  ASSERT_TRUE(rig.FailsOnly({2}));
  EXPECT_EQ(Deselected(rig), "59-63 70-79");
  EXPECT_TRUE(rig.HoldsImage(1, 63, 58));
  EXPECT_TRUE(rig.HoldsImage(1, 65, 64, 6));
  EXPECT_TRUE(rig.Logged("need:10 blocks of padding on DUT2 "));

  // With a short boot part the file system starts at logical block 64, here in the zone's padding.
  ASSERT_TRUE(rig.Set(Efs(10, 10, 60)).Bad(1, {1}).Bad(2, {1, 2}).FailsOnly({2}));
  // One bad block puts image block 58 in 59, just below the file system at 60. Socket 2's second
  // bad block would put it in 60 as well, hence the failure.
  EXPECT_TRUE(rig.HoldsImage(1, 59, 58));
  EXPECT_TRUE(rig.HoldsImage(1, 60, 64, 24));
}

TEST(TablePage, FollowsPartitionsWithoutBadBlocks) {
  Rig rig(0x18, SmallPage8(8270, 2, 64));
  UseOnly(rig, {{8193, 8195}}).Bad(1, {8200, 8201}).Bad(2, RunOf(8194, 63));
  ASSERT_TRUE(rig.Passes());
  // The page holds a two-byte head, a two-byte count and two bytes per bad block, low byte first:
  // 8200 is 0x2008, written 08 20. The end mark stands at byte 128 while the list is short.
  EXPECT_EQ(rig.Page(1, 8194, 0), Hex("CD00 0200 0820 0920").PaddedTo(528).With(128, Hex("AA00")));
  EXPECT_EQ(rig.Page(3, 8194, 0), Hex("CD00 0000").PaddedTo(528).With(128, Hex("AA00")));
  EXPECT_TRUE(rig.HoldsImage(2, 8193, 8193));
  // Socket 2 has 63 entries, which take bytes 4-129, so the mark moves behind the last one, 8256,
  // to byte 130. The table itself moves by 63 blocks, and only its page 0 replaces image data.
  EXPECT_EQ(rig.Bytes(2, 8257, 0, 128, 5), Hex("4020 AA00 FF"));
  EXPECT_TRUE(rig.HoldsImagePage(2, {8257, 1}, {8194, 1}));
  EXPECT_TRUE(rig.HoldsImage(2, 8258, 8195));
}

// A page of 512 + 16 bytes lists 261 bad blocks, the last ones in the spare area (where they cover the mark,
// which the image check would refuse); the limit may allow more.
TEST(TablePage, AListThatAPageCannotHoldFailsOnlyItsSocket) {
  const auto job = [](Rig& rig, uint32_t bad, sim::FpgaKind fpga) -> Rig& {
    UseOnly(rig, {{8193, 8195}}).Bad(1, RunOf(8198, bad)).Fpga(fpga);
    return rig;
  };
  for (const sim::FpgaKind fpga : {kAcceleratedFpga, kStandardFpga}) {
    const sim::Device device = SmallPage8(8460, 2, 262);
    Rig full(0x18, device);
    job(full, 261, fpga).OnlySockets({1}).Set("Check BB Marker In DataFile", 0);
    ASSERT_TRUE(full.Passes());
    EXPECT_EQ(full.Bytes(1, 8194, 0, 0, 6), Hex("CD00 0501 0620"));
    // 4 bytes of head and 261 entries end at byte 526, and the mark takes the last two of 528. One
    // more entry would need 530 bytes.
    EXPECT_EQ(full.Bytes(1, 8194, 0, 522, 6), Hex("0921 0A21 AA00"));

    Rig pair(0x18, device);
    job(pair, 262, fpga).OnlySockets({1, 2});
    EXPECT_TRUE(pair.FailsOnly({1}));
    EXPECT_TRUE(pair.Logged("Too many bad blocks (262) for the bad block table on Skt1"));
    // Socket 2 on its own, with no bad block on socket 1, is the measure for what it must hold
    // next to the failing one.
    Rig alone(0x18, device);
    ASSERT_TRUE(job(alone, 0, fpga).OnlySockets({2}).Passes());
    EXPECT_TRUE(alone.HoldsSameAs(pair));
    EXPECT_TRUE(pair.HoldsImage(2, 8195, 8195));
  }
}

TEST(TablePage, FollowsPaddedPartitionsWithCheckCodes) {
  Rig rig(0x20, SmallPage8(8192, 2, 100));
  UseOnly(rig, {{14, 20}, {132, 144}, {8182, 8183}});
  // Socket 4's bad blocks move the partitions from 20 on by two, but not the table in 8184. On
  // socket 1 block 8184 is bad, so the table goes to 8185 and lists 8184 too. Socket 2 gets 50 +
  // 11 + 3 bad blocks, fewer than the device's limit of 100, so it is the scheme that objects.
  rig.Bad(4, {20, 21}).Bad(1, {8170, 8184}).Bad(2, RunOf(200, 50));
  for (const uint32_t block : RunOf(30, 11)) rig.Socket(2).bad_blocks.push_back(block);
  for (const uint32_t block : RunOf(8189, 3)) rig.Socket(2).bad_blocks.push_back(block);
  ASSERT_TRUE(rig.FailsOnly({2}));
  EXPECT_TRUE(rig.Logged("To many bad blocks on Skt2, need:65 blocks"));
  EXPECT_TRUE(rig.HoldsImage(4, 22, 20));
  EXPECT_TRUE(rig.HoldsImage(4, 134, 132));
  EXPECT_TRUE(rig.IsErased(4, 135));
  EXPECT_TRUE(rig.IsErased(4, 15));
  EXPECT_EQ(rig.Main(4, 8184, 0), Hex("CD00 0200 1400 1500").PaddedTo(512).With(130, Hex("AA00")));
  EXPECT_EQ(rig.Spare(4, 8184, 0), Erased(13) + Hex("9A AA A7"));
  EXPECT_TRUE(rig.HoldsImage(1, 8183, 8182));
  EXPECT_EQ(rig.Bytes(1, 8185, 0, 0, 8), Hex("CD00 0200 EA1F F81F"));
}

// Builds the 528 bytes of a table page: signature, count and entries up to byte 503, the signature
// again, 8 erased bytes and 8 check bytes. The check bytes depend on the entries, so each expected
// table brings its own.
Data BmtPage(const Data& count_and_entries, const char* check_bytes) {
  const Data signature = Hex("46 4E 4B 4F 30 31 30 53");
  return (signature + count_and_entries).PaddedTo(504) + signature + Erased(8) + Hex(check_bytes);
}

TEST(TwoDrivers, EachEndsInItsTable) {
  Rig rig(0x1B, ZivDevice());
  UseOnly(rig, {{5, 5}, {990, 992}, {1982, 1983}}).Bad(4, {5}).Bad(1, {1000, 1500});
  // Socket 4 had another device before this one. The log and the tables must show only block 5,
  // with nothing left over from 7, 8 and 1100.
  ASSERT_TRUE(rig.AfterOtherDevices({{4, {7, 8, 1100}}}).Passes());
  EXPECT_TRUE(rig.Logged("Skt4 bad blocks= < 1> 5,"));
  EXPECT_TRUE(rig.HoldsImage(4, 6, 5));
  EXPECT_TRUE(rig.HoldsImage(4, 991, 990));
  EXPECT_TRUE(rig.HoldsImage(4, 1024, 992));
  EXPECT_EQ(rig.Page(4, 1023, 0), BmtPage(Le32({1, 5}), "0B E2 85 02 28 FF 75 23"));
  EXPECT_EQ(rig.Page(4, 2047, 0), BmtPage(Le32({0}), "00 36 98 08 B9 2D 0A 67"));
  EXPECT_TRUE(rig.IsErased(4, 1023, 1));

  // Block 1000 is listed in the first table, yet it also moves the second driver's data, from 1024
  // to 1025. Image block 1982 would lie in 2014 without bad blocks and moves by two, for 1000 and
  // 1500.
  EXPECT_TRUE(rig.HoldsImage(1, 1025, 992));
  EXPECT_TRUE(rig.HoldsImage(1, 2016, 1982));
  EXPECT_EQ(rig.Bytes(1, 1023, 0, 8, 9), Le32({1, 1000}) + Erased(1));
  EXPECT_EQ(rig.Bytes(1, 2047, 0, 8, 9), Le32({1, 1500}) + Erased(1));
}

TEST(TwoDrivers, FailsSocketsThatTheTablesCannotDescribe) {
  Rig rig(0x1B, ZivDevice(64, 2050));
  // Block 1023 is the place of the first table, and 2048 lies behind the second in 2047. Sockets 3
  // and 4 share 32 bad blocks; block 1500 brings socket 3 to the 33 in the message, so both
  // drivers' blocks count together.
  UseOnly(rig, {{991, 991}}).Bad(1, {1023}).Bad(2, {2048}).Bad(3, RunOf(1, 32)).Bad(4, RunOf(1, 32));
  rig.Socket(3).bad_blocks.push_back(1500);
  EXPECT_TRUE(rig.FailsOnly({1, 2, 3}));
  EXPECT_TRUE(rig.Printed("A BMT is bad on socket 1 , device fails.\n"));
  EXPECT_TRUE(rig.Printed("A block was found outside of either driver on skt 2\n"));
  EXPECT_TRUE(rig.Printed("Too many bad blocks on Skt3, need:33 blocks\n"));
  EXPECT_TRUE(rig.Logged("Skt3 bad blocks= <disabled> "));
  EXPECT_TRUE(rig.StopOnFailure().Raises(ERR_GENERAL, "Unknown error calling ReportBadBlock"));

  Rig full(0x1B, ZivDevice(300));
  // Between the two signatures, bytes 8-503, there is room for a count and 123 entries of 4 bytes.
  // A 124th would run into the second signature at byte 504.
  UseOnly(full, {{991, 991}}).Bad(1, RunOf(1, 123)).Bad(2, RunOf(1, 124));
  ASSERT_TRUE(full.FailsOnly({2}));
  EXPECT_EQ(full.Bytes(1, 1023, 0, 500, 8), Le32({123}) + Hex("46 4E 4B 4F"));
}

TEST(EfsAndTablePages, Refusals) {
  // Several cases lie right at a limit: a start of 13 against 12, an image of 97 blocks for a
  // device of 96, and a file system at 58, the last image block of the first zone.
  const sim::Device small = SmallPage8(96, 2);
  sim::Device large_image = small;
  large_image.image_blocks = 97;
  ExpectRefusals({
      {0x09, small, ERR_GENERAL, "Device FS start is less than the Image FS start.", Efs(8, 13, 12)},
      {0x09, small, ERR_GENERAL, "less than the Boot/Code Partition Size.", Efs(13, 12, 12)},
      {0x61, small, ERR_GENERAL, "Device FS start lies inside the first zone.", Efs(8, 12, 58)},
      {0x18, large_image, ERR_GENERAL, "Image blks exceed device blks"},
      {0x18, SmallPage8(8198, 2), ERR_GENERAL, "too small for the bad block table"},
      {0x20, SmallPage8(8184, 2), ERR_GENERAL, "too small for the bad block table"},
      {0x20, Nand(8185, 2, 512, 8, 8), ERR_GENERAL, "no room for the check codes"},
      {0x1B, Nand(64, 2, 256, 8, 8), ERR_GENERAL, "no room for the block-management table"},
      {0x1B, ZivDevice(40), ERR_BLOCK_MAP, "table in block 1023", {}, {}, {{1003, 1003}}},
  });
}

}  // namespace
