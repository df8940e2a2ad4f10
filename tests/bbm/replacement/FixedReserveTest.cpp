// The replacement schemes that take no settings: their reserve follows from the device.
#include "tests/support/KnownGoodJobs.h"

namespace {

const sim::Device kPanDevice = SmallPage8(1030, 32, 40);
const sim::Device kKriDevice = SmallPage8(2048, 32, 40);
const sim::Device kHiffsDevice = LargePage8(800, 4);

const KnownGoodJobs kJobs({
    {.id = 0x19},
    {.id = 0x4A,
     .device = SmallPage8(2048, 8),
     .bad = {{1, {33, 1569}}, {3, {2, 32, 34}}, {4, {1568}}},
     .select = {{32, 34}, {1568, 1570}}},
    {.id = 0x4F,
     .device = LargePage16(785, 3),
     .bad = {{1, {3, 456}}, {3, {1, 2, 784}}, {4, {457}}},
     .select = {{0, 3}}},
    {.id = 0x7F, .device = SmallPage8(1024, 32), .select = {{3, 3}, {5, 5}, {9, 9}}},
});

TEST(RbaNoMap, BadBlocksWithDataGoToTheTopAndTheOthersToTheBottom) {
  Rig rig(0x19, SmallPage8(64, 2, 10));
  rig.Bad(1, {10, 20, 25, 30, 60}).Bad(2, {10, 30, 63}).ChunkBlocks(7).ThenRead(1);
  rig.BlankImageBlocks({20, 20}).Deselect({{25, 25}}).BlankImagePage(30, 0);
  // Where blocks 20 and 25 are placed only shows in what is read from there.
  rig.Steps({Step::kProgram, Step::kRead}).Preset(1, 55, 0, 0, {0x20}).Preset(1, 56, 0, 0, {0x25});
  ASSERT_TRUE(rig.AllowRewrites().Passes());
  EXPECT_TRUE(rig.HoldsImage(1, 63, 10));
  EXPECT_TRUE(rig.HoldsImage(1, 62, 30));
  EXPECT_EQ(rig.ReadBack(20, 0)[0], 0x20);
  EXPECT_EQ(rig.ReadBack(25, 0)[0], 0x25);
  EXPECT_TRUE(rig.HoldsImage(2, 62, 10));
  EXPECT_TRUE(rig.HoldsImage(2, 61, 30));
  EXPECT_TRUE(rig.HoldsImage(2, 31, 31, 23));
}

TEST(RbaNoMap, FailsASocketWhoseCountsMeetOrLeaveTheDevice) {
  Rig rig(0x19, SmallPage8(32, 2, 4));
  rig.BlankImageBlocks({10, 20}).Bad(
      {{1, {1, 2, 10}}, {2, {10, 11, 12, 28}}, {3, {1, 2, 3, 4}}, {4, {1, 10}}});
  EXPECT_TRUE(rig.FailsOnly({1, 2}));
  EXPECT_TRUE(rig.Logged("Reserved block array too small, need:3 blocks on DUT4 "));
}

TEST(PanNoMap, ReplacesFromTheTopOfItsArea) {
  Rig rig(0x7F, kPanDevice);
  rig.Bad(1, {5, 1023}).Bad(2, {5, 6, 1022, 1023}).Bad(3, RunOf(992, 33)).SelectOnly({{5, 6}, {991, 1029}});
  ASSERT_TRUE(rig.FailsOnly({3}));
  EXPECT_TRUE(rig.Logged("Too many bad blocks in SKT3 (33 bad blks)"));
  EXPECT_TRUE(rig.HoldsImage(1, 1022, 5));
  EXPECT_TRUE(rig.HoldsImage(2, 1021, 5));
  EXPECT_TRUE(rig.HoldsImage(2, 1020, 6));
  EXPECT_TRUE(rig.HoldsImage(2, 991, 991));
  EXPECT_FALSE(rig.Selected(992));
  EXPECT_FALSE(rig.Selected(1029));
}

// 40 bad blocks are allowed, 32 fit the reserve.
TEST(PanNoMap, ASocketThatUsesUpTheReserveFailsAlone) {
  Rig rig(0x7F, kPanDevice);
  rig.SelectOnly({{5, 6}, {100, 100}}).ThenRead(1);
  rig.Bad(1, {5, 1023}).Bad(2, RunOf(993, 31, {5, 6})).Bad(3, {6});
  ASSERT_TRUE(rig.FailsOnly({2}));
  EXPECT_TRUE(rig.Logged("Too many bad blocks in SKT2 (33 bad blks)"));
  EXPECT_TRUE(rig.HoldsImage(1, 1022, 5));
  EXPECT_TRUE(rig.HoldsImage(1, 6, 6));
  EXPECT_TRUE(rig.HoldsImage(3, 1023, 6));
  EXPECT_TRUE(rig.HoldsImage(4, 5, 5, 2));
  EXPECT_TRUE(rig.HoldsImage(4, 100, 100));
  EXPECT_EQ(rig.ReadBack(5, 1), rig.ImagePage(5, 1));
  EXPECT_TRUE(rig.Fpga(kAcceleratedFpga).FailsOnly({2}));
}

TEST(RbaKri, WritesTheWholeBlockTableAndTheMarker) {
  Rig rig(0x4A, kKriDevice);
  rig.Bad(1, {2, 100, 200, 1600, 1601}).SelectOnly({{1, 4}, {31, 32}, {100, 100}, {200, 200}, {1600, 1600}});
  rig.FillImageBlocks({0, 0}).FillImageBlocks({2047, 2047});
  ASSERT_TRUE(rig.Passes());
  EXPECT_TRUE(rig.Logged("UBA_num_blocks = 2017, Max user data size = 34079232 bytes"));

  EXPECT_TRUE(rig.HoldsImage(1, 2046, 100));
  EXPECT_TRUE(rig.HoldsImage(1, 2045, 200));
  EXPECT_TRUE(rig.HoldsImage(1, 1602, 1600));
  for (const uint32_t block : {4, 32}) EXPECT_TRUE(rig.HoldsImage(2, block, block));
  for (const uint32_t block : {1, 3, 31}) EXPECT_TRUE(rig.IsErased(2, block));

  EXPECT_EQ(rig.Bytes(1, 2047, 0, 0, 8), Le16({0, 1, 2, 3}));
  EXPECT_EQ(rig.Bytes(1, 2047, 0, 2 * 99, 6), Le16({99, 2046, 101}));
  EXPECT_EQ(rig.Bytes(1, 2047, 6, 2 * (1599 - 1536), 6), Le16({1599, 1602, 1603}));
  EXPECT_EQ(rig.Bytes(1, 2047, 7, 2 * (2014 - 1792), 8), Le16({2016, 0xFFFF, 0xFFFF, 2017}));
  EXPECT_EQ(rig.Page(1, 2047, 7).Part(510), Le16({2047}).PaddedTo(18));
  EXPECT_TRUE(rig.HoldsImagePage(1, {2047, 8}, {2047, 8}));

  EXPECT_EQ(rig.Page(1, 0, 24), Erased(528).With(520, Hex("00 07 0F 0F")));
  EXPECT_TRUE(rig.HoldsImagePage(1, {0, 25}, {0, 25}));
}

TEST(RbaKri, LeavesABlockWithoutAPlaceOutWhileItIsErasedAndUnread) {
  const auto job = [](std::vector<BlockRange> selected) {
    Rig rig(0x4A, SmallPage8(2048, 2));
    rig.OnlySockets({1}).Bad(1, {1600}).SelectOnly(std::move(selected)).BlankImageBlocks({2016, 2016});
    return rig;
  };
  Rig selected = job({{2015, 2016}});
  ASSERT_TRUE(selected.ThenRead(1).Passes());
  EXPECT_EQ(selected.ReadBack(2015, 0), selected.ImagePage(2015, 0));
  EXPECT_EQ(selected.ReadBack(2016, 0), Erased(528));
  Rig deselected = job({{2015, 2015}});
  EXPECT_TRUE(selected.HoldsSameAs(deselected));
}

TEST(RbaKri, FailsSocketsByArea) {
  Rig rig(0x4A, SmallPage8(2048, 2, 40));
  rig.SelectOnly({{2016, 2016}}).Bad({{1, {18}}, {2, {2017}}, {3, {1568}}, {4, {19}}});
  EXPECT_TRUE(rig.FailsOnly({1, 2, 3}));
  EXPECT_TRUE(rig.Logged("Bad block is in Boot Strap or Boot Loader area in socket 1 "));
  EXPECT_TRUE(rig.Logged("Blocks in Fixed Area is bad on DUT4"));
  EXPECT_TRUE(rig.Logged("Bad block is in Replace area in socket 2 "));
  EXPECT_TRUE(rig.Logged("No room for image block 2016 on Skt3"));

  rig.Bad({{1, {2047}}, {2, RunOf(32, 31)}, {3, RunOf(32, 30)}});
  EXPECT_TRUE(rig.FailsOnly({1, 2}));
  EXPECT_TRUE(rig.Logged("Blocks for map table are bad on DUT4"));
  EXPECT_TRUE(rig.Logged("too many bad block, 31 bad block in socket 2 "));
}

TEST(Hiffs, WritesTheTableOfTheRbaIntoItsFirstTwoGoodBlocks) {
  Rig rig(0x4F, kHiffsDevice);
  rig.Bad(1, {100, 460, 472, 790, 798}).SelectOnly({{99, 100}, {454, 454}, {456, 460}});
  ASSERT_TRUE(rig.ThenRead(1).Passes());
  EXPECT_TRUE(rig.HoldsImage(1, 101, 100));
  EXPECT_TRUE(rig.HoldsImage(1, 455, 454));
  EXPECT_TRUE(rig.HoldsImage(1, 456, 456, 4));
  EXPECT_TRUE(rig.HoldsImage(1, 797, 460));
  EXPECT_EQ(rig.ReadBack(455, 0), Erased(2112));

  // Block 100 uses up block 799, which stays free in the table. No walk steps over block 790.
  Data table;
  for (uint32_t i = 0; i < 329; ++i) table = table + Le32({0x00FFFFFF});
  table = table.With(0, Le32({0x00FFFFFC, 0x00FFFFF9, 0x00FFFFFC})).With(4 * 326, Le32({460, 0x00FFFFF9}));
  const Data sums[] = {Hex("DD 39 C7 02"), Hex("DD 39 C7 10"), Hex("BE 59 C8 D8")};
  const Data codes[] = {Hex("FC FF FF"), Hex("0C FF 0F"), Hex("30 03 0F")};
  for (uint32_t p = 0; p < 3; ++p) {
    const Data main =
        Hex("0E C7 B3 5D") + Le32({p, p}) + table.Part(480 * p, p < 2 ? 480 : 356) + Filled(16, 0) + sums[p];
    const Data page = main.PaddedTo(2112).With(2048 + 8, codes[p]);
    EXPECT_EQ(rig.Page(1, 471, p), page);
    EXPECT_EQ(rig.Page(1, 473, p), page);
  }
  EXPECT_TRUE(rig.IsErased(1, 471, 3));
}

TEST(Hiffs, LeavesABlockThatSkippingPushesOutOutWhileItIsErased) {
  const auto job = [](std::vector<BlockRange> selected) {
    Rig rig(0x4F, LargePage8(800, 2));
    rig.Bad(1, {100}).SelectOnly(std::move(selected)).BlankImageBlocks({455, 455});
    return rig;
  };
  Rig selected = job({{454, 455}});
  ASSERT_TRUE(selected.ThenRead(1).Passes());
  EXPECT_TRUE(selected.HoldsImage(1, 455, 454));
  EXPECT_EQ(selected.ReadBack(454, 1), selected.ImagePage(454, 1));
  EXPECT_EQ(selected.ReadBack(455, 0), Erased(2112));
  Rig deselected = job({{454, 454}});
  EXPECT_TRUE(selected.HoldsSameAs(deselected));
}

TEST(Hiffs, FailsASocketWithoutRoom) {
  Rig rig(0x4F, LargePage8(800, 2));
  rig.SelectOnly({{455, 456}}).Bad({{1, {455}}, {2, RunOf(472, 328)}, {3, RunOf(456, 327)}});
  EXPECT_TRUE(rig.FailsOnly({1, 2}));
  EXPECT_TRUE(rig.Logged("No room for image block 455 on Skt1"));
  EXPECT_TRUE(rig.Logged("Reserved block array too small, need:328 blocks on DUT3 "));
  EXPECT_TRUE(rig.HoldsImage(3, 799, 456));
}

TEST(FixedReserve, RefusesDevicesThatDoNotSuit) {
  struct Case {
    uint32_t id;
    sim::Device device;
    const char* message;
    std::optional<uint32_t> image_blocks = {};
    HOST_ERROR_E code = ERR_GENERAL;
  };
  const Case cases[] = {
      {0x7F, LargePage16(8, 64), "Device with these parameters is not found in table", {}, ERR_BLOCK_MAP},
      {0x7F, SmallPage8(1023, 32), "RBA area exceeds device size."},
      {0x4A, SmallPage8(1024, 2), "Device Size does not 32MB"},
      {0x4A, SmallPage8(2048, 2), "Image blks exceed device blks", 2049},
      {0x4A, SmallPage8(2048, 2), "do not reach the block table", 2047},
      {0x4A, Nand(2048, 2, 512, 8, 8), "at least 512 + 16 bytes"},
      {0x4F, LargePage8(784, 2), "at least 785 blocks"},
      {0x4F, LargePage8(800, 2), "Image blks differ from device blks", 799},
      {0x4F, Nand(800, 2, 2048, 32, 8), "at least 2048 + 64 bytes"},
  };
  for (Case c : cases) {
    c.device.image_blocks = c.image_blocks;
    EXPECT_TRUE(Rig(c.id, c.device).BlankImage().Raises(c.code, c.message));
  }
}

}  // namespace
