/*
 * Runs simulated jobs with the schemes whose zones, areas and padding lie at fixed or configured
 * blocks, and checks what happens at their borders. Most jobs start with UseOnly, which blanks the
 * image and then fills and selects a few blocks, so settings, patches and bad blocks are applied
 * after it. The checks then compare physical blocks with image blocks, one socket at a time, and
 * search the log. The last tests walk tables of blocks that lose their place and check that data
 * fails the socket, a blank block does no harm and a read skips it.
 */
#include <algorithm>

#include "tests/bbm/partition/SparseJobs.h"

// Jobs for scheme 0x55 hand this query to the rig themselves, in the table below and through
// Scheme in the tests.
BB_SCHEME_QUERY(BBMgr_7_Patition_Skip);

namespace {

constexpr auto kRead = AlgorithmTypes::READ;
// The size settings are turned into blocks with this many bytes, whatever the device's own block
// size: the test devices have just two pages a block.
constexpr uint32_t kDevovovBlock = 16896;
constexpr char kBootSize[] = "Devovov: Boot and DMSS Size (in bytes)";
constexpr char kData1Size[] = "Devovov: Data 1 Size (in bytes)";
constexpr char kData2Size[] = "Devovov: Data 2 Size (in bytes)";

// Two pages a block keep devices of thousands of blocks small.
sim::Device Blocks(uint32_t blocks, uint32_t max_bad = 60) { return SmallPage8(blocks, 2, max_bad); }

// The image parts end in front of these blocks.
sim::Settings DevovovEnds(uint32_t boot, uint32_t data1, uint32_t data2) {
  // A size gives its whole blocks plus one, even for an exact multiple: one block's worth of bytes
  // covers blocks 0 and 1. So the boot and second data sizes are the smallest that reach their
  // end, and the first data size is the largest.
  return {{kBootSize, (boot - 1) * kDevovovBlock},
          {kData1Size, data1 * kDevovovBlock - 1},
          {kData2Size, (data2 - 1) * kDevovovBlock}};
}

sim::Settings Zove(uint32_t boot_reserve, uint32_t tokens_reserve, uint32_t tokens, uint32_t os_image) {
  return {{"PMP: BootCode Parition MaxBB", boot_reserve},
          {"PMP: Tokens Parition MaxBB", tokens_reserve},
          {"PMP: Tokens Parition Physical Block starts", tokens},
          {"PMP: OS Image Parition Physical Block starts", os_image}};
}

// The four characters are the start block in hexadecimal: "07F8" is 2040. They are part of the
// image, so this must follow UseOnly or BlankImage, which would wipe them.
Rig& SystemAreaAt(Rig& rig, const char* digits) { return rig.PatchImage(0, 1, 4, Ascii(digits)); }

ptrdiff_t LinesWith(Rig& rig, const std::string& text) {
  return std::ranges::count_if(rig.EventLog(), [&](auto& line) { return line.find(text) != line.npos; });
}

// The blocks in use lie around the borders of each scheme's areas, such as 999 to 1002 where a
// zone of 1000 or 1001 image blocks ends.
const KnownGoodJobs kJobs({
    {.id = 0x15, .device = Blocks(2048), .prepare = UsingOnly({{0, 20}, {999, 1002}})},
    {.id = 0x36, .device = Blocks(2048), .prepare = UsingOnly({{0, 20}, {999, 1002}})},
    {.id = 0x71, .device = Blocks(1024), .prepare = UsingOnly({{0, 10}, {16, 22}, {912, 913}})},
    {.id = 0x87, .device = Blocks(1100), .prepare = UsingOnly({{0, 20}, {1088, 1099}})},
    {.id = 0x9B, .device = Blocks(1024), .prepare = UsingOnly({{0, 20}, {40, 41}})},
    {.id = 0x23, .device = Blocks(2048), .prepare = UsingOnly({{0, 20}, {1535, 1537}})},
    {.id = 0x1F, .device = Blocks(2048), .prepare = UsingOnly({{0, 20}, {1663, 1665}})},
    {.id = 0x25, .device = Blocks(2048), .prepare = UsingOnly({{0, 20}, {1279, 1281}})},
    {.id = 0x55,
     .query = QueryBBScheme_BBMgr_7_Patition_Skip,
     .device = Blocks(2048),
     .prepare = UsingOnly({{0, 25}, {1664, 1665}})},
    {.id = 0x1E, .device = Blocks(2048), .prepare = UsingOnly({{0, 14}, {17, 22}, {2045, 2047}})},
    {.id = 0x2A, .device = Blocks(2048), .prepare = UsingOnly({{0, 20}, {1000, 1025}})},
    {.id = 0x60,
     .device = Blocks(2048),
     .prepare =
         [](Rig& rig) {
           SystemAreaAt(UseOnly(rig, {{0, 20}, {2040, 2047}}), "07F8");
         }},
    {.id = 0x13,
     .device = Blocks(4096),
     .settings = DevovovEnds(10, 1284, 3204),
     .prepare = UsingOnly({{0, 20}, {1280, 1290}, {3200, 3210}})},
    {.id = 0x5D, .device = SmallPage8(32, 4, 8), .settings = Zove(2, 2, 10, 20)},
    {.id = 0x6E,
     .device = Blocks(2048),
     .bad = {{1, {21, 30}}, {3, {25, 26, 2031}}, {4, {2019}}},
     .prepare = UsingOnly({{19, 30}, {2018, 2033}})},
});

TEST(Zones, EachZoneStartsAfresh) {
  Rig first(0x15, Blocks(3072));
  // The first zone takes image blocks 0 to 1000 and the second 1001 to 2000. On socket 1 the two
  // bad blocks move 1000 to 1002, but 1001 starts at 1024 as if nothing had happened. On socket 2
  // a bad 1024 moves 1001 and 2000 by one, and 2001 starts at 2048.
  UseOnly(first, {{4, 6}, {1000, 1001}, {2000, 2001}}).Bad(1, {5, 7}).Bad(2, {1024});
  ASSERT_TRUE(first.Passes());
  EXPECT_TRUE(first.HoldsImage(1, 6, 5));
  EXPECT_TRUE(first.HoldsImage(1, 8, 6));
  EXPECT_TRUE(first.HoldsImage(1, 1002, 1000));
  EXPECT_TRUE(first.HoldsImage(1, 1024, 1001));
  EXPECT_TRUE(first.HoldsImage(2, 1025, 1001));
  EXPECT_TRUE(first.HoldsImage(2, 2024, 2000));
  EXPECT_TRUE(first.HoldsImage(2, 2048, 2001));

  Rig second(0x36, Blocks(2048));
  // In this scheme the zones hold 1000 image blocks each, so 1000 is already the first of the
  // second zone.
  UseOnly(second, {{999, 1006}, {1999, 2000}}).Bad(1, {1030});
  ASSERT_TRUE(second.Passes());
  EXPECT_TRUE(second.HoldsImage(1, 999, 999));
  EXPECT_TRUE(second.HoldsImage(1, 1024, 1000, 6));
  EXPECT_TRUE(second.HoldsImage(1, 1031, 1006));
  EXPECT_TRUE(second.HoldsImage(2, 2023, 1999));
  // Two zones end with image block 1999. Block 2000 is used too, but must not run on into the
  // spares behind it.
  EXPECT_TRUE(second.IsErased(2, 2024));
}

TEST(Zones, AnOverfullZoneFailsOnlyItsSocket) {
  Rig first(0x15, Blocks(2048));
  // The limit is 22 bad blocks in the zone: 23 fail although 24 blocks lie behind the last image
  // block. Socket 1 appears as DUT4 in this scheme's message.
  UseOnly(first, {{2000, 2000}}).Bad(1, RunOf(1100, 23)).Bad(2, RunOf(1100, 22)).Bad(3, RunOf(1100, 40));
  EXPECT_TRUE(first.FailsOnly({1, 3}));
  EXPECT_TRUE(first.Logged("Too many bad blocks in DUT4 (Zone 1: 23 blks)"));

  Rig second(0x36, Blocks(2048));
  // 1000 image blocks in 1024 leave 24 spares. Socket 2 uses all of them, so image 999 ends on
  // 1023 and 1000 still starts the next zone.
  UseOnly(second, {{999, 1000}}).Bad(1, RunOf(100, 25)).Bad(2, RunOf(100, 24));
  EXPECT_TRUE(second.FailsOnly({1}));
  EXPECT_TRUE(second.HoldsImage(2, 1023, 999, 2));

  // A zone cut short by the device's end.
  Rig third(0x15, Blocks(1536));
  // The second zone has only blocks 1024 to 1535 here. Image 1512 is 511 behind the zone's first,
  // 1001, and takes the last block, so a single bad one in front leaves it no room.
  UseOnly(third, {{1512, 1512}}).Bad(1, {1500});
  EXPECT_TRUE(third.FailsOnly({1}));
  EXPECT_TRUE(third.Logged("No room for image block 1512 on Skt1"));
  EXPECT_TRUE(third.HoldsImage(2, 1535, 1512));
}

TEST(Zones, TheMarkMovesToSpareWord53) {
  Rig rig(0x15, LargePage8(1024, 2));
  rig.BlankImage().Set("Bad Block Marker Offset", 1).Steps({});
  EXPECT_TRUE(
      rig.Preset(1, 5, 0, 2048 + 53, {0}).Preset(1, 6, 0, 2048, {0}).Logged("Skt1 bad blocks= < 1> 5,"));
}

TEST(ClampedAreas, BlankBlocksWithoutRoomAreWithheld) {
  Rig rig(0x71, Blocks(1024, 20));
  // The first partition ends at block 15. On socket 1 image 14 fills it after the bad block 5, and
  // 15 finds no room, which is no failure because it is blank. With 20 bad blocks allowed in 1024,
  // image block 1003 is the last with a place, so 1004 stays unwritten although it has data.
  UseOnly(rig, {{0, 16}, {1003, 1004}}).BlankImageBlocks({14, 15}).Bad(1, {5}).Bad(2, {14, 15}).ThenRead(1);
  ASSERT_TRUE(rig.Passes());
  EXPECT_TRUE(rig.HoldsImage(1, 6, 5, 10));
  EXPECT_TRUE(rig.HoldsImage(1, 16, 16));
  EXPECT_TRUE(rig.IsUntouchedBad(2, 15));
  EXPECT_TRUE(rig.HoldsImage(3, 1003, 1003));
  EXPECT_TRUE(rig.IsErased(3, 1004));

  // Such a block still reads as the partition's last one.
  ASSERT_TRUE(rig.Bad(2, {}).FillImageBlocks({14, 14}).Passes());
  // On socket 1 the data of image block 14 lies on block 15, where logical block 15 would also be
  // cut off to.
  EXPECT_EQ(rig.ReadBack(15, 1), rig.ImagePage(14, 1));
}

TEST(ClampedAreas, SelectedDataWithoutRoomFailsOnlyItsSocket) {
  Rig rig(0x9B, LargePage8(2048, 2));
  // One area ends at 181 without a spare. Bad block 80 moves socket 1's blocks up by one and
  // pushes 181 out, while 182 starts the next area, where socket 2 can still skip.
  UseOnly(rig, {{79, 80}, {181, 182}}).Bad(1, {80}).Bad(2, {182});
  EXPECT_TRUE(rig.FailsOnly({1}));
  EXPECT_TRUE(rig.Logged("No room for image block 181 on Skt1"));
  EXPECT_TRUE(rig.HoldsImage(1, 81, 80));
  EXPECT_TRUE(rig.HoldsImage(2, 181, 181));
  EXPECT_TRUE(rig.HoldsImage(2, 183, 182));
  // A block that the user takes out needs no place, so the same bad block no longer fails the
  // socket.
  EXPECT_TRUE(rig.Deselect({{181, 181}}).Passes());
}

TEST(FixedAreas, PaddingLeavesTheSelection) {
  // The whole image is selected at first, so these runs are what the scheme itself takes out. For
  // 0x23 they are 3, 50 and 150 blocks long, the room that its areas have for bad blocks.
  const std::pair<uint32_t, const char*> kCases[] = {
      {0x23, "11-13 1486-1535 1898-2047"},
      {0x1F, "11-13 1614-1663 1898-2047"},
      {0x25, "11-13 1230-1279 1898-2047"},
      {0x55, "11-15 19-23 43-43 63-63 1467-1471 1649-1663 1998-2047"},
      {0x2A, "1001-1023 2024-2047"},
      {0x60, "1001-1023 1768-1791"},
      {0x6E, "2020-2031"},
  };
  for (const auto& [id, padding] : kCases) {
    Rig rig(id, Blocks(2048));
    if (id == 0x55) rig.Scheme(QueryBBScheme_BBMgr_7_Patition_Skip);
    // "700." must be read as hexadecimal 700, block 1792, with the dot ending the number. That
    // puts the padding of 0x60 in the 24 blocks in front, 1768 to 1791. No step runs, as the
    // selection is complete without one.
    EXPECT_EQ(Deselected(SystemAreaAt(rig.BlankImage(), "700.").Steps({})), padding);
  }
}

TEST(FixedAreas, FourAreasHaveALimitEach) {
  Rig rig(0x23, Blocks(2048));
  // Blocks 11 to 13 can replace three bad ones: socket 1 has exactly three, and its image blocks 2
  // to 10 end on 12. Socket 2 has four in that area and fails. The fifty of socket 4 use up 1486
  // to 1535, so image 1485 lands on 1535 and 1536 stays in place.
  UseOnly(rig, {{0, 14}, {1485, 1536}}).Bad(1, {2, 3, 13}).Bad(2, {1, 2, 3, 4, 900}).Bad(3, {0});
  rig.Bad(4, RunOf(100, 50));
  ASSERT_TRUE(rig.FailsOnly({2, 3}));
  EXPECT_TRUE(rig.HoldsImage(1, 4, 2, 9));
  EXPECT_TRUE(rig.HoldsImage(1, 14, 14));
  EXPECT_TRUE(rig.HoldsImage(4, 1535, 1485));
  EXPECT_TRUE(rig.HoldsImage(4, 1536, 1536));
  EXPECT_EQ(LinesWith(rig, "too many bad block in paartition 2 of socket 2 "), 2);
  EXPECT_TRUE(rig.Logged("Both blocks for map table are bad on DUT2"));

  // A read passes over the padding, though the log names it.
  ASSERT_TRUE(rig.ThenRead(1).FailsOnly({2, 3}));
  // Physical block 11 holds data of a shifted image block on socket 1, so an erased result shows
  // that the read skipped the padding and did not simply read that place.
  EXPECT_EQ(rig.ReadBack(11, 0), Erased(528));
  EXPECT_EQ(rig.ReadBack(10, 0), rig.ImagePage(10, 0));
  EXPECT_EQ(LinesWith(rig, "padding sector is being translated. 11 "), 1);
}

TEST(FixedAreas, ABlockPushedOutOfItsAreaFailsTheSocket) {
  Rig seven(0x55, Blocks(2048));
  // Block 43 is the only padding between 42 and the next area at 44. One bad block moves image 42
  // onto it; two leave no room.
  UseOnly(seven, {{42, 44}}).Scheme(QueryBBScheme_BBMgr_7_Patition_Skip).Bad(1, {30}).Bad(2, {30, 31});
  EXPECT_TRUE(seven.FailsOnly({2}));
  EXPECT_TRUE(seven.Logged("No room for image block 42 on Skt2"));
  EXPECT_TRUE(seven.HoldsImage(1, 43, 42));
  EXPECT_TRUE(seven.HoldsImage(3, 42, 42));

  Rig zones(0x2A, Blocks(2048));
  // The second zone has 24 padding blocks from 2024, so 24 bad ones move image 2023 to 2047 and 25
  // push it out. Socket 3's 49 lie on both sides of block 1024, and the message gives their sum.
  // The data in the padding blocks itself is not programmed and fails nothing.
  UseOnly(zones, {{2023, 2047}}).Bad(1, RunOf(1030, 24)).Bad(2, RunOf(1030, 25)).Bad(3, RunOf(1000, 49));
  EXPECT_TRUE(zones.ThenRead(1).FailsOnly({2, 3}));
  EXPECT_TRUE(zones.HoldsImage(1, 2047, 2023));
  EXPECT_TRUE(zones.Logged("No room for image block 2023 on Skt2"));
  EXPECT_TRUE(zones.Logged("too many bad block, 49 bad block in socket 3 "));
}

TEST(NPartitions, LeavesOutTheImagesFirstBlockWhateverTheChunks) {
  Rig rig(0x1E, Blocks(2048));
  // Logical block n takes image block n + 1. With block 20 bad, image 21 to 63 lie on 21 to 63,
  // and image 64 has no place in the 64-block partition, which is allowed only because it is
  // blank. Image 65 starts the next partition at block 64.
  UseOnly(rig, {{0, 66}, {2045, 2047}}).BlankImageBlocks({64, 64}).ChunkBlocks(3).Bad(1, {20});
  ASSERT_TRUE(rig.Passes());
  EXPECT_TRUE(rig.HoldsImage(1, 0, 1, 20));
  EXPECT_TRUE(rig.HoldsImage(1, 21, 21, 43));
  EXPECT_TRUE(rig.HoldsImage(1, 64, 65, 2));
  EXPECT_TRUE(rig.HoldsImage(1, 2046, 2047));
  // No image block is left for the last logical one, yet the erase list still contains it.
  EXPECT_TRUE(rig.IsErased(1, 2047));
  EXPECT_EQ(Deselected(rig, BLOCK_LIST_ERASE), "");
}

TEST(NPartitions, DataWithoutRoomFailsOnlyItsSocket) {
  Rig rig(0x1E, Blocks(2048));
  // Logical block 14 is deselected and 15 would take the blank image block 16, so neither can fail
  // a socket. Only 63, with image block 64, can.
  UseOnly(rig, {{13, 16}, {62, 64}}).BlankImageBlocks({16, 16}).Deselect({{14, 14}});
  rig.Bad(1, {20}).AfterOtherDevices({{2, {3, 4}}});
  ASSERT_TRUE(rig.FailsOnly({1}));
  EXPECT_TRUE(rig.Logged("No room for image block 63 on Skt1"));
  EXPECT_TRUE(rig.HoldsImage(2, 63, 64));
  // What had no place on the earlier devices has one on these.
  EXPECT_TRUE(rig.HoldsImage(2, 13, 14));
}

TEST(SystemArea, IsWrittenBlockForBlock) {
  Rig rig(0x60, Blocks(2048));
  // "0700" is block 1792, and the 24 blocks in front of it are padding.
  SystemAreaAt(UseOnly(rig, {{0, 0}, {1767, 1793}, {2024, 2026}}), "0700");
  // The 24 bad blocks of socket 1 move image 1767 to 1791, the last block before the system area;
  // one more on socket 3 would put it on 1792. From 1792 on, blocks keep their own number, so the
  // bad one on socket 2 cannot be replaced.
  rig.Bad(1, RunOf(1100, 24)).Bad(2, {1792}).Bad(3, RunOf(1100, 25));
  ASSERT_TRUE(rig.FailsOnly({2, 3}));
  EXPECT_TRUE(rig.HoldsImage(1, 1791, 1767));
  EXPECT_TRUE(rig.HoldsImage(1, 1792, 1792, 2));
  EXPECT_TRUE(rig.HoldsImage(1, 2024, 2024, 3));
  EXPECT_TRUE(rig.Logged("system block is bad on DUT3"));
  EXPECT_TRUE(rig.Logged("No room for image block 1767 on Skt3"));

  // Without a system area the last zone has no padding at all.
  EXPECT_TRUE(SystemAreaAt(rig, "  -1").Bad(1, {1100}).Bad(2, {2025}).Bad(3, {5}).FailsOnly({1, 2}));
  // That costs nothing where the image is blank.
  EXPECT_TRUE(rig.BlankImageBlocks({2024, 2026}).Bad(2, {}).Passes());

  // A block that runs into one that stays, or leaves its zone, fails only its socket.
  SystemAreaAt(UseOnly(rig, {{2000, 2047}}), "0F00").Bad(1, RunOf(1100, 25));
  // "0F00" is block 3840, which this device does not have.
  EXPECT_TRUE(rig.FailsOnly({1}));
  EXPECT_TRUE(rig.Logged("No room for image block 2000 on Skt1"));
  EXPECT_TRUE(rig.HoldsImage(2, 2000, 2000, 48));
  // In the first zone, 24 bad blocks would move image 1000 to 1024, which belongs to the next one.
  SystemAreaAt(UseOnly(rig, {{1000, 1000}}), "0700").Bad(1, RunOf(100, 24));
  EXPECT_TRUE(rig.FailsOnly({1}));
  EXPECT_TRUE(rig.Logged("No room for image block 1000 on Skt1"));
}

TEST(SizedPartitions, ErasesOnlyTheTailBlocksThatTakeData) {
  Rig rig(0x13, Blocks(4096));
  UseOnly(rig, {{0, 4}, {1299, 1302}, {3200, 3203}, {3840, 3840}}).Set(DevovovEnds(3, 1301, 3202));
  // The two presets make blocks 3 and 4 of socket 1 not blank. Image 2 goes to 3 because block 1
  // is bad, so 3 must be erased first; 4 takes nothing and must keep its byte. The earlier device
  // with two bad blocks would have needed 4 as well, so this also shows that the tail is worked
  // out again for each device.
  rig.Bad(1, {1, 500, 1300, 3200}).Preset(1, 3, 0, 0, {0}).Preset(1, 4, 0, 0, {0});
  ASSERT_TRUE(rig.AfterOtherDevices({{2, {1, 2}}}).Passes());
  EXPECT_TRUE(rig.HoldsImage(1, 2, 1, 2));
  EXPECT_EQ(rig.Bytes(1, 4, 0, 0, 1), Hex("00"));
  EXPECT_TRUE(rig.HoldsImage(1, 1299, 1299));
  EXPECT_TRUE(rig.HoldsImage(1, 1301, 1300));
  EXPECT_TRUE(rig.HoldsImage(1, 3201, 3200, 2));
  // The shift by bad block 3200 still applies at 3840, so no new count starts there.
  EXPECT_TRUE(rig.HoldsImage(1, 3841, 3840));
  EXPECT_TRUE(rig.HoldsImage(2, 0, 0, 3));
  EXPECT_TRUE(rig.IsErased(2, 3));
  // Each part is erased one block beyond its end, since the worst socket has one bad block in it:
  // 3, 1301 and 3202 stay in the list.
  EXPECT_EQ(Deselected(rig, BLOCK_LIST_ERASE), "4-1279 1302-3199 3203-3839");
}

TEST(SizedPartitions, AnEraseThroughTheSchemePassesOverTheTail) {
  sim::Device device = Blocks(4096);
  // The layout option sends the erase through the scheme's block map instead of straight to
  // physical blocks.
  device.adjust = [](auto& records) { records.parms.LayoutOptions |= LAYOUT_ERASE_USING_BBM; };
  Rig rig(0x13, device);
  // Block 3 is outside the boot part but takes image 2 on socket 1. Had the preset zero survived
  // the erase, the comparison would fail.
  UseOnly(rig, {{0, 2}}).Set(DevovovEnds(3, 1, 1)).Bad(1, {1}).Preset(1, 3, 0, 0, {0});
  ASSERT_TRUE(rig.Passes());
  EXPECT_TRUE(rig.HoldsImage(1, 3, 2));
}

TEST(SizedPartitions, MissingSizesLeaveTheBootPartitionAlone) {
  Rig rig(0x13, Blocks(4096));
  // One block's worth of bytes gives blocks 0 and 1. The missing data sizes select nothing, and
  // what lies from 3840 on stays selected.
  rig.BlankImage().Set(kBootSize, kDevovovBlock).Steps({}).ThenRead(1);
  EXPECT_EQ(Deselected(rig), "2-3839");
  EXPECT_TRUE(rig.Passes());
}

TEST(ReservedPartitions, EachReserveTakesItsOwnBadBlocks) {
  Rig rig(0x5D, SmallPage8(128, 2, 30));
  // The reserves are 16 to 19 in front of the tokens at 20, and 92 to 99 in front of the OS image
  // at 100. Socket 1 has one bad block in each partition, and each starts afresh. Socket 2 has
  // five for a reserve of four, socket 3 nine for a reserve of eight.
  rig.Set(Zove(4, 8, 20, 100)).Bad(1, {5, 20, 100, 127}).Bad(2, RunOf(15, 5)).Bad(3, RunOf(20, 9));
  // Without an erase step, the preset in block 126 survives until the read.
  ASSERT_TRUE(rig.Preset(1, 126, 0, 0, Hex("12")).Steps({Step::kProgram}).ThenRead(1).FailsOnly({2, 3}));
  EXPECT_EQ(Deselected(rig), "16-19 92-99");
  EXPECT_TRUE(rig.HoldsImage(1, 6, 5, 11));
  EXPECT_TRUE(rig.HoldsImage(1, 21, 20, 72));
  EXPECT_TRUE(rig.HoldsImage(1, 101, 100, 10));
  // The OS image ends at logical block 109, which fits 128 blocks less 30 allowed bad ones plus
  // the 12 reserved. The bad block 100 moves it to 110, so 111 stays erased.
  EXPECT_TRUE(rig.IsErased(1, 111));
  // Logical block 17 lies in a reserve and has no data of its own. Its read comes from the last
  // good block of the device, which is 126 on socket 1, as 127 is bad.
  EXPECT_EQ(rig.ReadBack(17, 0), Hex("12").PaddedTo(528));
  EXPECT_TRUE(rig.Logged("There are too many bad blocks#5 in bootcode partition on DUT2 "));
  EXPECT_TRUE(rig.Logged("There are too many bad blocks#9 in tokens partition on DUT1 "));

  // Behind the logical blocks no block is good on socket 1 now: the reserves have no place to be read from.
  ASSERT_TRUE(rig.Set("BB: max allowed", 13).Steps({Step::kRead}).FailsOnly({2, 3}));
  // With 13 allowed, 128 - 13 + 12 = 127 logical blocks leave just block 127 behind them, and that
  // one is bad.
  EXPECT_EQ(rig.ReadBack(17, 0), Erased(528));
}

TEST(ThreeParts, OnlyTheMiddleOneMayHaveBadBlocks) {
  Rig rig(0x6E, Blocks(2048));
  // Blocks 2020 to 2031 are the twelve spares of the middle part. Socket 1 uses them all, and
  // image 2019 ends on 2031; socket 3 has thirteen bad ones. Blocks 20 and 2032 of socket 2 belong
  // to the outer parts, which have no spares.
  UseOnly(rig, {{20, 25}, {2019, 2032}}).Bad(1, RunOf(25, 12)).Bad(2, {20, 2032}).Bad(3, RunOf(2019, 13));
  ASSERT_TRUE(rig.ThenRead(1).FailsOnly({2, 3}));
  EXPECT_TRUE(rig.Fails(2, kRead));
  EXPECT_TRUE(rig.HoldsImage(1, 20, 20, 5));
  EXPECT_TRUE(rig.HoldsImage(1, 2031, 2019));
  EXPECT_TRUE(rig.HoldsImage(1, 2032, 2032));
  // Image block 2020 has data, but its number lies in the padding, so it is not read back.
  EXPECT_EQ(rig.ReadBack(2020, 0), Erased(528));
  EXPECT_TRUE(rig.Logged("Bad Block in Part1 on DUT3"));
  EXPECT_TRUE(rig.Logged("Bad Block in Part3 on DUT3"));
  EXPECT_TRUE(rig.Logged("too many bad blocks in part2, there is 13 bad blocks on DUT2 "));
}

// A block that socket 1's bad blocks leave without a place of its own, and where it lies on the others.
struct Unplaced {
  uint32_t id;
  sim::Device device;
  std::vector<uint32_t> bad;
  // The number in the selection and in the log. For 0x1E it is one less than the image block.
  uint32_t logical;
  uint32_t image;  // the image block that it is programmed with
  // The physical block on the sockets without bad blocks; for 0x1B it differs from the logical
  // one.
  uint32_t place;
  sim::Settings settings = {};
};

// Gives 33 bad blocks in two runs, 1000 to 1001 and 1100 to 1130.
std::vector<uint32_t> ZivDriver2Overflow() { return RunOf(1000, 2, RunOf(1100, 31)); }

// Each bad list is just long enough to push the block out. For 0x1E one bad block moves logical 63
// beyond its partition's end at 63; for 0x55 two exceed the single padding block 43; for 0x2A 25
// exceed 24 spares.
const Unplaced kUnplaced[] = {
    {0x13, Blocks(4096), {1279}, 1279, 1279, 1279, DevovovEnds(1280, 1, 1)},
    {0x1E, Blocks(2048), {20}, 63, 64, 63},
    {0x55, Blocks(2048), {30, 31}, 42, 42, 42},
    {0x2A, Blocks(2048), RunOf(1030, 25), 2023, 2023, 2023},
    {0x71, Blocks(1024, 20), {14, 15}, 14, 14, 14},
    {0x87, Blocks(1100), {1086, 1087}, 1086, 1086, 1086},
    {0x18, SmallPage8(8200, 2), {16}, 143, 143, 143},
    {0x20, SmallPage8(8192, 2, 100), {3, 4}, 14, 14, 14},
    {0x20, SmallPage8(8192, 2, 100), {8186}, 8191, 8191, 8191},
    {0x1B, SmallPage8(2048, 2, 64), ZivDriver2Overflow(), 1982, 1982, 2014},
};

Rig& UnplacedJob(Rig& rig, const Unplaced& row) {
  if (row.id == 0x55) rig.Scheme(QueryBBScheme_BBMgr_7_Patition_Skip);
  // The block in front is used as well, so that each job has data that still finds its place.
  // UseOnly fills by logical number, so callers must fill or blank row.image themselves
  // afterwards.
  return UseOnly(rig, {{row.logical - 1, row.logical}}).Set(row.settings).Bad(1, row.bad);
}

// On the standard FPGA, while the next test has the accelerated one.
TEST(UnplacedBlocks, DataFailsOnlyItsSocket) {
  for (const Unplaced& row : kUnplaced) {
    Rig rig(row.id, row.device);
    // For 0x1E the image block is not among those that UseOnly filled, and without data the job
    // would pass.
    UnplacedJob(rig, row).FillImageBlocks({row.image, row.image}).Fpga(kStandardFpga);
    EXPECT_TRUE(rig.FailsOnly({1})) << std::hex << row.id;
    EXPECT_TRUE(rig.Logged(sim::Print("No room for image block %u on Skt1", row.logical))) << row.id;
    for (const uint32_t socket : {2, 3, 4}) {
      EXPECT_TRUE(rig.HoldsImage(socket, row.place, row.image)) << row.id;
    }
  }
}

TEST(UnplacedBlocks, AnErasedOneIsLeftOutAsIfDeselected) {
  for (const Unplaced& row : kUnplaced) {
    Rig selected(row.id, row.device);
    UnplacedJob(selected, row).BlankImageBlocks({row.image, row.image}).ThenRead(1);
    Rig deselected(row.id, row.device);
    UnplacedJob(deselected, row)
        .BlankImageBlocks({row.image, row.image})
        .Deselect({{row.logical, row.logical}});
    ASSERT_TRUE(selected.Passes()) << std::hex << row.id;
    ASSERT_TRUE(deselected.Passes()) << row.id;
    // Comparing whole devices also catches a block that the scheme wrote elsewhere for lack of a
    // place.
    EXPECT_TRUE(selected.HoldsSameAs(deselected)) << row.id;
    EXPECT_EQ(selected.ReadBack(row.logical - 1, 0), selected.ImagePage(row.image - 1, 0)) << row.id;
  }
}

// After a passing job, a read takes each block from where it went, and leaves those without a place erased.
TEST(UnplacedBlocks, AReadPassesOverThem) {
  const struct {
    uint32_t id;
    sim::Device device;
    std::vector<uint32_t> bad;
    BlockRange used;
    // A logical block; on socket 1 the physical one of that number holds the used ones' last.
    uint32_t unplaced;
    sim::Settings settings = {};
  } kCases[] = {
      {0x13, Blocks(4096), {5}, {0, 9}, 10, DevovovEnds(10, 1284, 3204)},
      {0x1E, Blocks(2048), {20}, {60, 62}, 63},
      {0x23, Blocks(2048), {2}, {1, 10}, 11},
      {0x1F, Blocks(2048), {2}, {1, 10}, 11},
      {0x25, Blocks(2048), {2}, {1, 10}, 11},
      {0x20, SmallPage8(8192, 2, 100), {8186}, {8185, 8190}, 8191},
  };
  for (const auto& [id, device, bad, used, unplaced, settings] : kCases) {
    for (const sim::FpgaKind fpga : {kAcceleratedFpga, kStandardFpga}) {
      // Scheme 0x1E leaves out the first image block, so logical 62 is read against image 63.
      const uint32_t image = id == 0x1E ? used.last + 1 : used.last;
      Rig rig(id, device);
      UseOnly(rig, {used}).FillImageBlocks({used.first, image}).Set(settings).Bad(1, bad).Fpga(fpga);
      ASSERT_TRUE(rig.ThenRead(1).Passes()) << std::hex << id;
      // Makes sure the trap is set: the physical block does hold data, so the erased result below
      // cannot come from a blank block.
      EXPECT_TRUE(rig.HoldsImage(1, unplaced, image)) << id;
      EXPECT_EQ(rig.ReadBack(used.last, 0), rig.ImagePage(image, 0)) << id;
      EXPECT_EQ(rig.ReadBack(unplaced, 0), Erased(device.PageBytes())) << id;
    }
  }
}

TEST(ZonesAndAreas, Refusals) {
  constexpr char kNoZone[] = "Device does not contain the correct number of blocks";
  constexpr char kTokens[] = "ERROR: m_dwTokensMaxBB>=";
  sim::Settings no_os_image = Zove(1, 1, 8, 16);
  // The helper sets all four values, so one has to be taken out again to reach the message for a
  // missing one.
  no_os_image.erase("PMP: OS Image Parition Physical Block starts");
  // Devices and sizes are mostly one past a limit. The three size rows lower one value after the
  // other to its limit, 1280, 3200 and 3840, so that the next check is reached; with all three at
  // the limit, the device of 3839 blocks is what is refused. For the tokens, a reserve of 8 equals
  // the distance from 8 to 16, 7 lies before their start, and 65 is beyond the 64 blocks.
  ExpectRefusals({
      {0x15, Blocks(1023), ERR_GENERAL, kNoZone},
      {0x36, Blocks(1023), ERR_GENERAL, kNoZone},
      {0x71, Blocks(911), ERR_CHECK_FAILED, "assert failed: endPart<m_dev_blocks"},
      {0x87, Blocks(1087), ERR_CHECK_FAILED, "assert failed: endPart<m_dev_blocks"},
      {0x9B, Blocks(512), ERR_GENERAL, "THIS SIZE is NOT supported, yet"},
      {0x9B, LargePage8(512, 2), ERR_GENERAL, "THIS LARGE PAGE SIZE is NOT supported, yet"},
      {0x9B, LargePage16(1024, 2), ERR_GENERAL, "Other PAGE SIZE is NOT supported"},
      {0x13, Blocks(64), ERR_GENERAL, "Too many bytes in Boot and DMSS Code", DevovovEnds(1281, 3201, 3841)},
      {0x13, Blocks(64), ERR_GENERAL, "Data 1 Size too large", DevovovEnds(1280, 3201, 3841)},
      {0x13, Blocks(64), ERR_GENERAL, "Data 2 Size too large", DevovovEnds(1280, 3200, 3841)},
      {0x13, Blocks(3839), ERR_GENERAL, "at least 3840 blocks", DevovovEnds(1280, 3200, 3840)},
      {0x5D, Blocks(64), ERR_GENERAL, "Missed Special Feature 'PMP: BootCode Parition MaxBB'"},
      {0x5D, Blocks(64), ERR_GENERAL, "Missed PMP: OS Image Parition Physical Block starts'", no_os_image},
      {0x5D, Blocks(64), ERR_GENERAL, "ERROR: m_dwBootCodeMaxBB>", Zove(9, 1, 8, 16)},
      {0x5D, Blocks(64), ERR_GENERAL, kTokens, Zove(8, 8, 8, 16)},
      {0x5D, Blocks(64), ERR_GENERAL, kTokens, Zove(1, 1, 8, 7)},
      {0x5D, Blocks(64), ERR_GENERAL, kTokens, Zove(1, 1, 8, 65)},
      {0x6E, Blocks(2047), ERR_GENERAL, "exactly 2048 blocks"},
  });
}

}  // namespace
