// The schemes whose RBA is given by the three area settings.
#include "tests/support/KnownGoodJobs.h"

namespace {

sim::Settings Areas(uint32_t rba_start, uint32_t rba_blocks, uint32_t uba_start = 0) {
  return {{"RBA area: Start block", rba_start},
          {"RBA area: Number of blocks", rba_blocks},
          {"UBA area: Start block", uba_start}};
}

void ImageOf24Blocks(Rig& rig) { rig.ImageBlocks(24); }

// For 0x28 the start setting is the top of the RBA, so 31 with 8 blocks means 24-31. The others
// count upwards from it.
const KnownGoodJobs kJobs({
    {.id = 0x02, .settings = Areas(24, 8), .prepare = ImageOf24Blocks},
    {.id = 0x11, .device = LargePage16(32, 4), .settings = Areas(24, 8), .prepare = ImageOf24Blocks},
    {.id = 0x14, .settings = Areas(12, 8), .prepare = ImageOf24Blocks},
    {.id = 0x26, .settings = Areas(24, 8), .select = {{0, 22}, {24, 24}}, .prepare = ImageOf24Blocks},
    {.id = 0x28, .settings = Areas(31, 8), .prepare = ImageOf24Blocks},
    {.id = 0x3D,
     .device = SmallPage8(88, 2),
     .settings = Areas(80, 8),
     .prepare = [](Rig& rig) { rig.ImageBlocks(53); }},
    {.id = 0x43, .device = LargePage16(32, 4), .settings = Areas(24, 8), .prepare = ImageOf24Blocks},
    {.id = 0x44, .device = LargePage16(32, 4), .settings = Areas(24, 8), .prepare = ImageOf24Blocks},
    {.id = 0x89, .settings = Areas(24, 8), .prepare = ImageOf24Blocks},
});

Rig Job(uint32_t id, sim::Device device, const sim::Settings& settings, uint32_t image_blocks) {
  Rig rig(id, std::move(device));
  rig.Set(settings).ImageBlocks(image_blocks);
  return rig;
}

// The usual layout: 1000 user blocks, and the RBA above them.
Rig JobOf1024Blocks(uint32_t id, sim::Device device = SmallPage8(1024, 2)) {
  return Job(id, std::move(device), Areas(1000, 24), 1000);
}

TEST(Rba, ReplacesFromTheFourthBlockAndWritesTheMapTwice) {
  Rig rig = JobOf1024Blocks(0x02);
  rig.Bad(1, {7, 900, 1003, 1004}).Bad(2, {1000}).ThenRead(1);
  ASSERT_TRUE(rig.Passes());
  EXPECT_TRUE(rig.Logged("m_usRBAStartNo=1000, m_usRBABlkAmount=24"));
  EXPECT_TRUE(rig.Logged("m_usUBAStartNo=0"));
  // 1000 blocks of 2 pages of 528 bytes.
  EXPECT_TRUE(rig.Logged("Max user data size = 1056000 bytes"));

  EXPECT_TRUE(rig.HoldsImage(1, 1005, 7));
  EXPECT_TRUE(rig.HoldsImage(1, 1006, 900));
  EXPECT_EQ(rig.ReadBack(900, 1), rig.ImagePage(900, 1));
  // Words are stored high byte first: signature, count, then pairs in ascending order. 7 goes to
  // 1005 (03ED) and 900 to 1006, because 1003 and 1004 are bad; these two are listed as well and
  // take 1007 and 1008.
  const Data map = Hex("FDFE 0004 000703ED 038403EE 03EB03EF 03EC03F0").PaddedTo(525) + Hex("C3 03 30");
  for (const uint32_t block : {1000, 1001}) {
    EXPECT_EQ(rig.Page(1, block, 0), map);
    EXPECT_TRUE(rig.IsErased(1, block, 1));
  }
  EXPECT_TRUE(rig.IsErased(1, 1002));
  EXPECT_EQ(rig.Bytes(2, 1003, 0, 0, 9), Hex("FDFE 0001 03E803EB FF"));  // a map block's own replacement
  EXPECT_EQ(rig.Page(3, 1000, 0), Hex("FDFE 0000").PaddedTo(525) + Hex("03 00 0C"));
}

TEST(Rba, UserBlocksStartAtTheUbaAndStepOverTheRba) {
  Rig around = Job(0x02, SmallPage8(32, 2), Areas(10, 6, 2), 24);
  // The RBA occupies 10-15. Image blocks 0-7 fill 2-9, and block 8 continues at 16, so 32 - 6 - 2
  // = 24 blocks fit.
  ASSERT_TRUE(around.Passes());
  EXPECT_TRUE(around.HoldsImage(1, 2, 0, 8));
  EXPECT_TRUE(around.HoldsImage(1, 16, 8, 16));

  Rig above = Job(0x02, SmallPage8(32, 2), Areas(10, 10, 21), 11);
  ASSERT_TRUE(above.Passes());
  EXPECT_TRUE(above.HoldsImage(1, 21, 0, 11));
  EXPECT_EQ(above.Bytes(1, 11, 0, 0, 4), Hex("FDFE 0000"));
}

TEST(RbaSamGbbm, WritesOneLittleEndianMapPlainOrWithItsWordsReversed) {
  Rig plain = JobOf1024Blocks(0x11);
  // 0x11 ignores the UBA start: nothing is logged for it, and image block 7 still belongs to
  // device block 7.
  plain.Set("UBA area: Start block", 5).Bad(1, {7, 900});
  ASSERT_TRUE(plain.Passes());
  EXPECT_FALSE(plain.Logged("m_usUBAStartNo"));
  EXPECT_TRUE(plain.HoldsImage(1, 1003, 7));
  EXPECT_EQ(plain.Page(1, 1000, 0),
            Hex("FEFD0100 0700EB03 8403EC03").PaddedTo(528).With(518, Hex("59 AA 66")));
  EXPECT_TRUE(plain.IsErased(1, 1001));

  Rig swapped = JobOf1024Blocks(0x14, LargePage8(1024, 2));
  // The zero at spare byte 6 marks block 7 as bad, so it appears in the map next to block 900.
  swapped.Bad(1, {900}).Preset(1, 7, 0, 2048 + 6, {0}).SelectOnly({{1000, 1001}});
  ASSERT_TRUE(swapped.Passes());
  // Each group of four bytes is reversed, the code included. Its bytes 59 AA 66 belong at
  // 2102-2104; reversal within the groups moves them to 2101, 2100 and 2107.
  EXPECT_EQ(swapped.Page(1, 1000, 0),
            Hex("0001FDFE 03EB0007 03EC0384").PaddedTo(2112).With(2100, Hex("AA 59")).With(2107, {0x66}));
}

TEST(Rba2, ReplacesUpToBlock18AndSkipsAbove) {
  Rig rig = JobOf1024Blocks(0x26);
  // Blocks 5 and 6 are replaced at 1003 and 1004, while 300 is skipped, which moves image blocks
  // 300-998 up by one. Block 999 would then land on the map at 1000, so it is deselected to let
  // the job pass.
  rig.Bad(1, {5, 6, 300}).Bad(2, {18, 19}).Deselect({{999, 999}}).ThenRead(1);
  ASSERT_TRUE(rig.Passes());
  EXPECT_TRUE(rig.HoldsImage(1, 1003, 5, 2));
  EXPECT_TRUE(rig.HoldsImage(1, 7, 7, 293));
  EXPECT_TRUE(rig.HoldsImage(1, 301, 300, 699));
  // A skipped block is not recorded: the map lists 5 and 6 but not 300.
  EXPECT_EQ(rig.Page(1, 1000, 0), Hex("FEFD0100 0500EB03 0600EC03").PaddedTo(528).With(520, Hex("3C FF C3")));
  EXPECT_TRUE(rig.HoldsImage(2, 1003, 18));
  EXPECT_TRUE(rig.HoldsImage(2, 20, 19));
  EXPECT_EQ(rig.ReadBack(999, 0), Erased(528));  // not the map
}

TEST(Rba2, ABlockThatSkippingPushesIntoTheRbaIsLeftOutWhileItIsErased) {
  // 40 user blocks below the RBA. Socket 1 skips two bad blocks, which leaves logical 38 and 39 no place.
  const BadBlocksBySocket bad = {{1, {20, 25}}, {2, {5}}};
  Rig selected = Job(0x26, SmallPage8(48, 2), Areas(40, 8), 38);
  selected.Bad(bad).ThenRead(1);
  ASSERT_TRUE(selected.Passes());
  EXPECT_TRUE(selected.HoldsImage(1, 21, 20, 4));
  EXPECT_TRUE(selected.HoldsImage(1, 26, 24, 14));
  EXPECT_TRUE(selected.HoldsImage(2, 43, 5));
  EXPECT_EQ(selected.ReadBack(37, 1), selected.ImagePage(37, 1));
  EXPECT_EQ(selected.ReadBack(38, 0), Erased(528));

  // Leaving the two blocks out must give the same devices as never selecting them, with either
  // FPGA.
  Rig deselected = Job(0x26, SmallPage8(48, 2), Areas(40, 8), 38);
  deselected.Bad(bad).Deselect({{38, 39}});
  EXPECT_TRUE(selected.HoldsSameAs(deselected));
  EXPECT_TRUE(selected.Fpga(kAcceleratedFpga).HoldsSameAs(deselected));

  Rig with_data = Job(0x26, SmallPage8(48, 2), Areas(40, 8), 40);
  with_data.Bad(bad);
  // With data in blocks 38 and 39, socket 1 has to fail instead of losing them, while the other
  // sockets still get their full image.
  ASSERT_TRUE(with_data.FailsOnly({1}));
  EXPECT_TRUE(with_data.Logged("No room for image block 38 on Skt1"));
  EXPECT_TRUE(with_data.HoldsImage(2, 0, 0, 5));
  EXPECT_TRUE(with_data.HoldsImage(2, 43, 5));
  EXPECT_TRUE(with_data.HoldsImage(2, 6, 6, 34));
  EXPECT_TRUE(with_data.HoldsImage(3, 0, 0, 40));
  EXPECT_TRUE(with_data.Fpga(kAcceleratedFpga).FailsOnly({1}));
}

TEST(Rba2, SkipsNeitherTheMapNorIntoAnRbaInTheMiddle) {
  Rig rig = Job(0x26, SmallPage8(48, 2), Areas(30, 6), 42);
  // Skipping block 20 also shifts the blocks above the RBA. Image blocks 20-28 lie at 21-29 and
  // 30-40 at 37-47; 29 would hit the map at 30 and 41 would pass the end, so neither has a place.
  rig.Bad(1, {20}).Deselect({{29, 29}, {41, 41}});
  ASSERT_TRUE(rig.Passes());
  EXPECT_TRUE(rig.HoldsImage(1, 21, 20, 9));
  EXPECT_EQ(rig.Bytes(1, 30, 0, 0, 5), Hex("FEFD0100 FF"));
  EXPECT_TRUE(rig.HoldsImage(1, 37, 30, 11));

  // With one of the two deselected, the other must be reported: 70 - 29 = 41 and 70 - 41 = 29.
  for (const uint32_t deselected : {29, 41}) {
    rig.SelectOnly({{0, 47}}).Deselect({{deselected, deselected}});
    EXPECT_TRUE(rig.FailsOnly({1}));
    EXPECT_TRUE(rig.Logged("No room for image block " + std::to_string(70 - deselected) + " on Skt1"));
  }
}

TEST(RbaP10, CountsEveryBadBlockAndCodesTheSectorsOfALargePage) {
  Rig large = JobOf1024Blocks(0x43, LargePage16(1024, 2));
  large.Bad(1, {7, 1010}).SelectOnly({{7, 7}});  // the scheme selects its map block
  ASSERT_TRUE(large.Passes());
  EXPECT_TRUE(large.HoldsImage(1, 1003, 7));
  // The count is 3 for two bad blocks, in line with 1010 counting twice because it lies in the
  // RBA. Only block 7 gets a pair.
  EXPECT_EQ(large.Page(1, 1000, 0), Hex("FEFD 0300 0700EB03").PaddedTo(2112).With(2048 + 8, Hex("99 AA 6A")));

  // Block 30 is a user block although there are only 20 of them. Block 9 has just one of the two marks.
  Rig small = Job(0x43, SmallPage8(32, 2), Areas(10, 8, 4), 20);
  small.Bad(1, {30}).Preset(1, 9, 0, 512, {0});
  ASSERT_TRUE(small.Passes());
  // Block 9 raises the count to 2 but gets no pair. Block 30 is image block 18, since the image
  // runs through 4-9 and goes on at 18. A small page carries no code.
  EXPECT_EQ(small.Page(1, 10, 0), Hex("FEFD 0200 1E000D00").PaddedTo(528));
  EXPECT_TRUE(small.HoldsImage(1, 13, 18));
}

TEST(RbaSparePool, TagsPage2OfEachReplacementOnly) {
  Rig rig = Job(0x44, SmallPage8(320, 4), Areas(100, 8), 312);
  // The bad block is given as a device block. Above the 8 RBA blocks, device block 0x123 + 8 holds
  // image block 0x123, and the tag carries the image number.
  rig.Bad(1, {0x123 + 8}).Bad(2, {7, 100}).FillImageSpares({0, 311});
  ASSERT_TRUE(rig.Passes());
  EXPECT_EQ(rig.Page(1, 100, 2), rig.ImagePage(0x123, 2).With(512, Hex("01 23 00 00")));
  EXPECT_TRUE(rig.HoldsImagePage(1, {100, 3}, {0x123, 3}));
  // This scheme keeps no map, so replacement starts at the first RBA block. Block 100 is bad here,
  // and block 7 takes 101 instead.
  EXPECT_EQ(rig.Page(2, 101, 2), rig.ImagePage(7, 2).With(512, Hex("00 07 00 00")));
  EXPECT_TRUE(rig.HoldsImage(2, 108, 100, 212));

  // The byte order of the tag follows the byte swap setting.
  ASSERT_TRUE(rig.ByteSwap(false).Passes());
  EXPECT_EQ(rig.Bytes(1, 100, 2, 512, 4), Hex("23 01 00 00"));
}

TEST(RbaDuv, CodesPage0OfBlock48) {
  Rig rig = Job(0x3D, SmallPage8(100, 2), Areas(65, 35), 65);
  rig.Bad(1, {7, 48, 65, 66}).PatchImage(48, 0, 0, Ascii("abc").PaddedTo(512, 0x00));
  ASSERT_TRUE(rig.Passes());
  const Data coded = rig.ImagePage(48, 0).With(518, Hex("FC FF C3"));
  EXPECT_TRUE(rig.HoldsImage(1, 67, 7));
  // The code stays with the data: it is written to the replacement of block 48 on socket 1 and to
  // block 48 itself on socket 2.
  EXPECT_EQ(rig.Page(1, 68, 0), coded);
  EXPECT_EQ(rig.Page(2, 48, 0), coded);
  EXPECT_TRUE(rig.HoldsImagePage(2, {48, 1}, {48, 1}));
  EXPECT_TRUE(rig.HoldsImage(2, 0, 0, 48));
  EXPECT_TRUE(rig.HoldsImage(2, 49, 49, 16));
}

TEST(RbaCopyArea, ReplacesFromTheFirstGoodBlockAndEndsWithTheImage) {
  sim::Device device = SmallPage8(32, 2);
  // The user area is the image limit less the RBA size, 20 - 8 = 12 blocks, although the RBA
  // itself lies beyond the image at 24-31.
  device.image_blocks = 20;
  Rig rig = Job(0x89, device, Areas(24, 8), 12);
  rig.Bad(1, {7, 24}).ThenRead(1);
  ASSERT_TRUE(rig.Passes());
  EXPECT_TRUE(rig.HoldsImage(1, 25, 7));
  EXPECT_TRUE(rig.HoldsImage(1, 8, 8, 4));
}

TEST(RbaImi, ReplacesDownwardsAndListsThePairsInTheLastPageOfBlock0) {
  Rig rig = Job(0x28, SmallPage8(1024, 3), Areas(1023, 24), 1000);
  rig.Bad(1, {5, 700}).Bad(2, {5, 1022, 1023}).SelectOnly({{0, 5}, {700, 700}});
  ASSERT_TRUE(rig.Passes());
  EXPECT_TRUE(rig.HoldsImage(1, 1023, 5));
  EXPECT_TRUE(rig.HoldsImage(1, 1022, 700));
  EXPECT_TRUE(rig.HoldsImagePage(1, {0, 1}, {0, 1}));
  EXPECT_EQ(rig.Page(1, 0, 2),
            Hex("524E 0002 000503FF 02BC03FE").PaddedTo(528).With(520, Hex("5E 86 F4 D5 00 02")));
  // Bad blocks at the top of the RBA are passed over and also listed: 5 takes 1021 (03FD), then
  // 1022 takes 1020 and 1023 takes 1019.
  EXPECT_EQ(rig.Bytes(2, 0, 2, 0, 17), Hex("524E 0003 000503FD 03FE03FC 03FF03FB FF"));
}

// Socket 1 gets the list that must fail and socket 2 the one that must still fit, so a row pins
// both sides of a limit. In these messages socket 1 is DUT4, while Skt1 uses the socket number.
TEST(RbaSchemes, FailOnlyTheSocketThatDoesNotFit) {
  struct Case {
    uint32_t id;
    sim::Settings areas;
    std::vector<uint32_t> fits, fails;
    const char* line;
  };
  constexpr char kReserve[] = "Reserved block array too small, need:3 blocks on DUT4 ";
  constexpr char kTable[] = "Map table is too small for 128 blocks on DUT4 ";
  // For 0x02 and 0x43 the first three RBA blocks are not replacements, so 6 blocks leave room for
  // 3. In the table rows 140 blocks leave 137, enough for the runs of 128 and 137; the limit is
  // the 512-byte page with (512 - 4) / 4 = 127 pairs.
  const Case cases[] = {
      {0x02, Areas(200, 8), {201}, {200, 201}, "Both blocks for map table are bad on DUT4"},
      {0x26, Areas(200, 8), {201}, {200}, "Blocks for map table are bad on DUT4"},
      {0x43, Areas(200, 8), {203}, {202}, "blocks for map table or OS are bad on DUT4"},
      // A bad block inside the RBA counts twice.
      {0x02, Areas(200, 6), {1, 2, 3}, {1, 2, 205}, kReserve},
      {0x43, Areas(200, 5), {1, 2}, {1, 2, 3}, kReserve},
      {0x44, Areas(200, 3), {1, 2, 3}, {1, 2, 200}, kReserve},
      {0x3D, Areas(320, 3), {1, 2, 3}, {1, 2, 322}, kReserve},
      {0x28, Areas(349, 3), {1, 2, 3}, {1, 2, 347}, kReserve},
      {0x89, Areas(200, 4), {1, 2, 200}, {1, 200, 201}, kReserve},
      {0x89, Areas(200, 4), {1, 2, 3}, {1, 2, 3, 4}, "To many bad blocks on Skt1"},
      {0x02, Areas(200, 140), RunOf(1, 127), RunOf(1, 128), kTable},
      {0x43, Areas(200, 140), RunOf(1, 127), RunOf(1, 128), kTable},
      {0x11, Areas(200, 140), RunOf(1, 127), RunOf(1, 137), "Map table is too small for 137"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "ID " << c.id << ": " << c.line);
    // The third argument raises the device's own bad-block limit to 200, so that the scheme's
    // limits are met first.
    Rig rig = Job(c.id, SmallPage8(350, 2, 200), c.areas, 4);
    rig.Bad(1, c.fails).Bad(2, c.fits).Deselect({{4, 198}, {211, 341}});
    EXPECT_TRUE(rig.FailsOnly({1}));
    EXPECT_TRUE(rig.Logged(c.line));
    EXPECT_TRUE(rig.StopOnFailure().Raises(ERR_GENERAL, "unexpected number or position of bad blocks"));
  }
}

TEST(RbaSchemes, RefuseLayoutsAndDevicesThatDoNotSuit) {
  struct Case {
    std::vector<uint32_t> ids;
    sim::Settings areas;
    const char* message;
    sim::Device device = SmallPage8(64, 2);
    uint32_t image_blocks = 64;
  };
  const std::vector<uint32_t> with_uba = {0x02, 0x26, 0x3D, 0x43, 0x44};
  const std::vector<uint32_t> upwards = {0x02, 0x11, 0x26, 0x3D, 0x43, 0x44, 0x89};
  const std::vector<uint32_t> composing = {0x02, 0x14, 0x26, 0x28, 0x3D, 0x43, 0x44};
  // 56 + 0xFFFFFFF0 would wrap to 40 and seem to fit. A UBA start directly behind the RBA is
  // refused too: with blocks 10-19 reserved, 20 is rejected, while 21 is accepted in the UBA test
  // above. For 0x28, a top of 62 puts the RBA at 55-62, which overlaps the last of 56 user blocks.
  const Case cases[] = {
      {{0x02, 0x11, 0x28, 0x89}, Areas(56, 8), "Image blks exceed device blks", SmallPage8(64, 2), 65},
      {with_uba, Areas(56, 8, 64), "UBA area exceeds device size."},
      {upwards, Areas(56, 9), "RBA area exceeds device size."},
      {upwards, Areas(56, 0xFFFFFFF0), "RBA area exceeds device size."},
      {with_uba, Areas(10, 10, 20), "UBA start block is in RBA area."},
      {{0x02, 0x11, 0x28}, Areas(0, 8), "UBA start block is in RBA area."},
      {{0x02, 0x11, 0x26, 0x43}, Areas(56, 2), "it needs at least 3 blocks"},
      {{0x89}, Areas(56, 0), "RBA area is too small"},
      {{0x02, 0x28, 0x44}, Areas(56, 8), "No blocks are left", SmallPage8(64, 2), 8},
      {{0x89}, Areas(56, 8), "RBA area exceeds the image blocks.", SmallPage8(64, 2), 7},
      {{0x3D}, Areas(28, 8), "RBA area overlaps the image blocks."},
      {{0x28}, Areas(62, 8), "RBA area overlaps the image blocks."},
      {{0x28}, Areas(64, 8), "RBA area exceeds device size."},
      {{0x28}, Areas(63, 127), "RBA area exceeds max bmi entry."},
      {composing, Areas(56, 8), "at least 512 + 16 bytes", Nand(64, 2, 256, 16, 8), 40},
      {composing, Areas(56, 8), "at least 512 + 16 bytes", Nand(64, 2, 512, 8, 8), 40},
      {{0x43}, Areas(56, 8), "at least 2048 + 20 bytes", Nand(64, 2, 1024, 32, 8)},
      {{0x43}, Areas(56, 8), "at least 2048 + 20 bytes", Nand(64, 2, 2048, 16, 8)},
  };
  for (Case c : cases) {
    c.device.image_blocks = c.image_blocks;
    for (const uint32_t id : c.ids) {
      EXPECT_TRUE(Job(id, c.device, c.areas, 1).Raises(ERR_GENERAL, c.message)) << "ID " << id;
    }
  }
}

TEST(RbaSchemes, RefuseAnImageThatWouldLoseItsTail) {
  struct Case {
    uint32_t id;
    uint32_t rba_start;
    uint32_t most_blocks;
  };
  // The logged size is 64 - 8 = 56 blocks for each row, but the limit can be lower. 0x89 stops at
  // the RBA start, 40 or even 0. For 0x3D it is 29, the device less 35 blocks, which also matches
  // the image sizes of its other jobs here: 88 - 35 = 53 and 100 - 35 = 65.
  const Case cases[] = {{0x02, 56, 56}, {0x28, 63, 56}, {0x43, 56, 56},
                        {0x3D, 56, 29}, {0x89, 40, 40}, {0x89, 0, 0}};
  for (const Case& c : cases) {
    Rig rig = Job(c.id, SmallPage8(64, 2), Areas(c.rba_start, 8), c.most_blocks);
    EXPECT_TRUE(rig.Passes()) << "ID " << c.id;
    EXPECT_TRUE(rig.Logged("Max user data size = 59136 bytes")) << "ID " << c.id;
    EXPECT_TRUE(rig.ImageBlocks(c.most_blocks + 1).Raises(ERR_IMAGE_TOO_LARGE)) << "ID " << c.id;
  }
}

}  // namespace
