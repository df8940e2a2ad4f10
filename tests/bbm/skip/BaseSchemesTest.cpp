/*
 * Runs jobs for the ids 0x00, 0x01 and 0x2C on simulated devices and checks which image block ends
 * up in which device block. Each test plants bad blocks or marks in a Rig, runs the job and then
 * asks about single sockets. HoldsImage takes the socket, the device block, the image block and a
 * count. The job table adds plain rows for more ids, with devices and settings but no
 * expectations.
 */
#include "tests/support/KnownGoodJobs.h"

namespace {

const KnownGoodJobs kJobs({
    {.id = 0x00, .bad = {}},
    {.id = 0x01, .settings = {{"BB: max allowed", 3}}},
    {.id = 0x01, .device = ThisDevice(), .select = {{0, 5}, {1003, 1003}}},
    {.id = 0x06, .device = SmallPage16(32, 4)},
    {.id = 0x2C, .device = LargePage8(32, 4)},
    {.id = 0x7D, .device = LargePage16(32, 4)},
    {.id = 0x80, .device = LargePage16(32, 3), .prepare = [](Rig& rig) { rig.ByteSwap(false); }},
    {.id = 0x82, .prepare = [](Rig& rig) { rig.ChunkBlocks(5); }},
    {.id = 0xB5, .device = LargePage8(32, 4)},
});

TEST(Skip, EachSocketSkipsItsOwnBadBlocks) {
  Rig rig(0x01, SmallPage8(16, 4));
  // Sixteen blocks less four kept for bad ones leave 12 image blocks. Socket 4 uses up all four,
  // so image blocks 1 to 11 exactly fill blocks 4 to 14.
  rig.Bad(1, {3, 5}).Bad(4, {1, 2, 3, 15}).FillImageSpares({0, 15}).ThenRead(4);
  ASSERT_TRUE(rig.Passes());

  EXPECT_TRUE(rig.HoldsImage(1, 0, 0, 3));
  EXPECT_TRUE(rig.IsUntouchedBad(1, 3));
  EXPECT_TRUE(rig.HoldsImage(1, 4, 3));
  EXPECT_TRUE(rig.HoldsImage(1, 6, 4, 8));
  EXPECT_TRUE(rig.HoldsImage(4, 4, 1, 11));
  // Room is kept for the most bad blocks allowed, also on a device that has none.
  EXPECT_TRUE(rig.HoldsImage(2, 0, 0, 12));
  EXPECT_TRUE(rig.IsErased(2, 12));

  EXPECT_EQ(rig.ReadBack(11, 3), rig.ImagePage(11, 3));
  EXPECT_EQ(rig.ReadBack(12, 0), Erased(528));
}

TEST(Skip, LaterDevicesAreLaidOutByTheirOwnBadBlocks) {
  Rig fresh(0x01, LargePage16(16, 2));
  Rig later(0x01, LargePage16(16, 2));
  fresh.Bad(2, {7});
  later.Bad(2, {7}).AfterOtherDevices({{1, {1, 2, 3, 4, 5}}, {2, {4}}});
  ASSERT_TRUE(later.Passes());
  EXPECT_TRUE(later.HoldsSameAs(fresh));
}

TEST(None, WritesBlockForBlockOverBadBlocks) {
  Rig rig(0x00, SmallPage8(8, 4));
  rig.Bad(1, {0, 3}).AllowDataInBadBlocks();
  // The marks are gone afterwards, which the scan at power-down notices unless it is switched off.
  EXPECT_TRUE(rig.FailsOnly({1}));
  ASSERT_TRUE(rig.Set("Check BB Marker In DataFile", 0).Passes());
  EXPECT_TRUE(rig.HoldsImage(1, 0, 0, 8));
}

TEST(None, MarkerOffsetNeedsPagesOf2048Words) {
  Rig large(0x00, LargePage8(8, 2));
  large.Set("Bad Block Marker Offset", 1)
      .Steps({})
      .Preset(1, 5, 0, 2048 + 48, {0})
      .Preset(1, 6, 0, 2048, {0});
  EXPECT_TRUE(large.Logged("Skt1 bad blocks= < 1> 5,"));

  Rig other(0x00, LargePage16(8, 2));
  EXPECT_TRUE(other.Set("Bad Block Marker Offset", 1)
                  .Raises(ERR_GENERAL, "Invalid setting for \"BB Marker Offset\""));
}

TEST(SkipDwordSwap, FindsMarksInSpareWord6) {
  Rig rig(0x2C, LargePage8(8, 2));
  // Socket 2 has its zero in spare byte 0, which is no mark here, so image block 1 stays in block
  // 1.
  rig.Preset(1, 1, 0, 2048 + 6, {0}).Preset(2, 1, 0, 2048, {0});
  ASSERT_TRUE(rig.Passes());
  EXPECT_TRUE(rig.HoldsImage(1, 2, 1));
  EXPECT_TRUE(rig.HoldsImage(2, 1, 1));
}

}  // namespace
