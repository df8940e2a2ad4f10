// The skipping schemes that write nothing of their own: special marks, protected areas, withheld pages,
// groups of four, and reading back; and the lists that schemes lengthen.
#include <gmock/gmock.h>

#include <algorithm>
#include <optional>

#include "tests/support/KnownGoodJobs.h"

namespace {

using AlgorithmTypes::READ;

constexpr char kMarkOffset[] = "Bad Block Marker Offset";
constexpr char kMarkMasks[] = "Bad Block Mark Masks";
constexpr char kAreaStart[] = "Required good block area: Start block";
constexpr char kAreaSize[] = "Required good block area: Number of blocks";
constexpr char kPrivateBlocks[] = "Blocks of Private Area";
constexpr char kMagic[] = "4_Blk_Skip: Table Magic";
constexpr char kTableBlocks[] = "4_Blk_Skip: Partition Table Size (in blocks)";
constexpr char kReadBad[] = "BBM RB: Read Bad Blocks";
constexpr char kMove[] = "BBM RB: Move Read Blocks";
constexpr char kFrom[] = "BBM RB: Read Chip Blocks From";
constexpr char kTotal[] = "BBM RB: Total Read Blocks";
constexpr char kMarkStyle[] = "BBM RB: BB Mark Style";
constexpr char kMarkLocation[] = "BBM RB: BB Mark Location";

// How the generated image begins.
constexpr uint32_t kImageMagic = 0x0000005A;

sim::Device WithImageBlocks(sim::Device device, uint32_t blocks) {
  device.image_blocks = blocks;
  return device;
}

// The bad blocks start at 12 because the two jobs that use this table need good blocks before
// that: a bad block 11 costs a socket its job with 0x49, and a bad block 9 does with 0x58.
const BadBlocksBySocket kBadFromBlock12 = {{1, {12, 17}}, {3, {13, 14, 20}}, {4, {19}}};

const KnownGoodJobs kJobs({
    {.id = 0x12, .device = SmallPage8(48, 2, 12), .settings = {{kMagic, kImageMagic}, {kTableBlocks, 4u}}},
    {.id = 0x17},
    {.id = 0x3C, .device = LargePage16(32, 2), .settings = {{kMarkOffset, 8u}, {kMarkMasks, 1u}}},
    {.id = 0x47},
    {.id = 0x49, .bad = kBadFromBlock12},
    {.id = 0x50, .device = SmallPage16(32, 4)},
    {.id = 0x53, .device = WithImageBlocks(SmallPage8(32, 4), 28)},
    {.id = 0x58, .device = LargePage8(32, 2), .bad = kBadFromBlock12},
    {.id = 0x5E, .device = LargePage8(32, 2), .settings = {{kAreaStart, 10u}, {kAreaSize, 4u}}},
    {.id = 0x62, .device = SmallPage8(24, 8)},
    {.id = 0x6B, .device = LargePage8(32, 2), .settings = {{kPrivateBlocks, 20u}}},
    {.id = 0x6D},
    {.id = 0x8A, .device = SmallPage8(24, 12)},
    {.id = 0x8B, .prepare = [](Rig& rig) { rig.BlankImagePage(4, 2); }},
    {.id = 0x8C,
     .settings = {{kMove, 1u}, {kFrom, 2u}, {kTotal, 20u}, {kMarkStyle, 3u}, {kMarkLocation, 5u}},
     .prepare = [](Rig& rig) { rig.ThenRead(3); }},
    {.id = 0x8C, .settings = {{kFrom, 2u}, {kTotal, 20u}}, .prepare = [](Rig& rig) { rig.ThenRead(1); }},
    {.id = 0x90, .settings = {{kMarkOffset, 8u}, {kMarkMasks, 0u}}},
    {.id = 0x92},
    {.id = 0x96, .device = LargePage8(32, 2)},
});

// A new rig for each row keeps settings from reaching the next. Many values sit just over an edge:
// mark offset 16 with 16 spare bytes, an image of 17 blocks for a device of 16, and 13 private
// blocks where ThePrivateAreaEndsTheImage still gets by with 12. Magic 0x5A000000 is the image's
// first word with its bytes reversed.
TEST(SkipRules, RefuseWhatDoesNotSuit) {
  const sim::Device small = SmallPage8(16, 2), large = LargePage8(16, 2), wide = LargePage16(16, 2);
  const struct {
    uint32_t id;
    sim::Device device;
    sim::Settings settings;
    const char* message;
  } cases[] = {
      {0x90, small, {}, "Missing parameter: Bad Block Marker Offset"},
      {0x90, small, {{kMarkOffset, 16u}}, "bad block mark offset is over a spare size"},
      {0x3C, small, {{kMarkOffset, 16u}}, "bad block mark offset is over a spare size"},
      {0x3C, large, {{kMarkOffset, 32u}}, "bad block mark offset is over a spare size"},
      {0x3C, wide, {{kMarkOffset, 8u}, {kMarkMasks, 3u}}, "must be 0, 1 or 2"},
      {0x96, wide, {}, "device data width specified niether 16 nor 8!?"},
      {0x58, small, {}, "Only Large page devices supportted by this BBM now"},
      {0x5E, wide, {}, "Only Large page devices supportted by this BBM now"},
      {0x6B, small, {}, "Only Large page devices supportted by this BBM now"},
      {0x5E, large, {}, "Missed Special Feature 'Required good block area: Start block'"},
      {0x5E,
       large,
       {{kAreaStart, 0u}},
       "Missed Special Feature 'Required good block area: Number of blocks'"},
      {0x6B, large, {}, "Missed Special Feature 'Blocks of Private Area'"},
      {0x6B, large, {{kPrivateBlocks, 13u}}, "the value of 'Blocks of Private Area' is over range!"},
      {0x53, WithImageBlocks(small, 17), {}, "Image blks exceed device blks"},
      {0x12, small, {{kMagic, 0x5A000000u}}, "Magic Number mismatch"},
      {0x12, small, {{kMagic, kImageMagic}, {kAreaSize, 17u}}, "NeededGoodBlock area exceeds device size."},
      {0x8C, small, {{kMarkStyle, 3u}}, "'BBM RB: BB Mark Location' missed"},
      {0x8C, small, {{kMarkStyle, 3u}, {kMarkLocation, 16u}}, "'BBM RB: BB Mark Location' has bad value"},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(Rig(c.id, c.device).Set(c.settings).Raises(ERR_GENERAL, c.message)) << "ID " << c.id;
  }
}

// ---- Special marks ----

// Block 2 has zeros in exactly the spare bytes that make a mark; each later block lacks one of them.
TEST(SkipMarks, ABlockIsBadWhenAllOfItsMarksAreSet) {
  // Each row gives the spare bytes that must all be zero before the scan calls a block bad. For
  // 0x90 on the 16-bit device the offset counts words: word 8 is bytes 16 and 17, and the mask
  // setting decides which of the two is looked at.
  const sim::Device x8 = LargePage8(8, 2), x16 = LargePage16(8, 2);
  const struct {
    uint32_t id;
    sim::Device device;
    sim::Settings settings;
    std::vector<uint32_t> spare_bytes;  // with byte swap on, the FPGA's low byte is the odd one
  } cases[] = {
      {0x90, x8, {{kMarkOffset, 40u}}, {0, 5, 40}},
      {0x90, x8, {{kMarkOffset, 3u}}, {0, 3, 5}},
      {0x90, x8, {{kMarkOffset, 63u}}, {0, 5}},
      {0x90, x16, {{kMarkOffset, 8u}, {kMarkMasks, 1u}}, {1, 11, 17}},
      {0x90, x16, {{kMarkOffset, 8u}, {kMarkMasks, 2u}}, {0, 10, 16}},
      {0x90, x16, {{kMarkOffset, 8u}, {kMarkMasks, 3u}}, {0, 11, 16}},
      {0x3C, x16, {{kMarkOffset, 3u}}, {1, 10}},
      {0x3C, x8, {{kMarkOffset, 30u}, {kMarkMasks, 3u}}, {0, 5, 30}},
      {0x3C, x8, {{kMarkOffset, 31u}}, {0, 5}},
      {0x47, x8, {}, {4, 5}},
      {0x47, x16, {}, {8, 10}},
      {0x50, x16, {}, {9, 10}},
      {0x6D, x8, {}, {4, 5}},
      {0x96, x8, {}, {5}},
      {0x92, x8, {}, {0, 1, 5}},
      {0x92, x16, {}, {1, 3, 11}},
      {0x8C, x8, {{kMarkStyle, 3u}, {kMarkLocation, 63u}}, {63}},
  };
  for (const auto& c : cases) {
    Rig rig(c.id, c.device);
    // No steps means that nothing is programmed over the zeros planted below. The scan for bad
    // blocks still runs, and its log line is what the test reads.
    rig.Set(c.settings).Steps({});
    for (uint32_t block = 2; block <= 2 + c.spare_bytes.size(); ++block) {
      for (uint32_t i = 0; i < c.spare_bytes.size(); ++i) {
        // With three bytes, block 3 lacks the first, block 4 the second and block 5 the third. A
        // scheme that ignored one of them would list a second block, and the log line would no
        // longer match.
        if (block != 3 + i) rig.Preset(4, block, 0, 2048 + c.spare_bytes[i], {0});
      }
    }
    EXPECT_THAT(rig.EventLog(), testing::Contains("Skt4 bad blocks= < 1> 2,")) << "case " << &c - cases;
  }
}

TEST(SkipMarks, Mark2PausesForEveryPage) {
  for (const auto& [fpga, pause_ms] : {std::pair{kAcceleratedFpga, 1}, {kStandardFpga, 6}}) {
    const auto time_us = [fpga = fpga](uint32_t id) {
      Rig rig(id, SmallPage8(8, 4));
      return rig.Set(kMarkOffset, 8).Fpga(fpga).Steps({Step::kProgram}).Run().controller().clock_us();
    };
    // Eight blocks less four kept for bad ones are four blocks of four pages, so there are 16
    // pauses: 16 ms with one kind of FPGA and 96 ms with the other. Taking 0x3C with the same
    // offset as the yardstick cancels the time that programming itself needs.
    EXPECT_NEAR(time_us(0x90) - time_us(0x3C), 4 * 4 * pause_ms * 1000, 500);
  }
}

// ---- Blocks that must be good ----

TEST(SkipAreas, ABadBlockInsideFailsOnlyItsSocket) {
  const struct {
    uint32_t id;
    // This block is bad on socket 2, which fails. The next one up is bad on socket 3 and is merely
    // skipped. For 0x49 that is 11 against 12, and socket 3 then holds image block 12 in block 13.
    uint32_t last_inside;
    // The 0x92 line counts sockets from the other end: socket 2 is DUT3 and, in the check after
    // the loop, socket 4 is DUT1. The other rows name socket 2 as 2.
    const char* line;
  } cases[] = {
      {0x92, 1, "\tIFBS block of DUT3\tis bad"},
      {0x53, 1, "BOOT_BLOCK or DMSS is bad in socket 2 "},
      {0x49, 11, "Too many bad blocks found in the first 12 Blocks on the Socket 2"},
      {0x58, 9, "Skt2 bad blocks= <disabled> "},
  };
  for (const auto& c : cases) {
    Rig rig(c.id, WithImageBlocks(LargePage8(20, 2), 15));
    rig.Bad(2, {c.last_inside}).Bad(3, {c.last_inside + 1});
    ASSERT_TRUE(rig.FailsOnly({2})) << "ID " << c.id;
    EXPECT_TRUE(rig.Fails(2, READ));
    EXPECT_TRUE(rig.Logged(c.line));
    EXPECT_TRUE(rig.HoldsImage(3, c.last_inside + 2, c.last_inside + 1));
  }
  EXPECT_TRUE(Rig(0x92, SmallPage8(8, 2)).Bad(4, {0}).Logged("\tMBBS block of DUT1\tis bad"));
  EXPECT_TRUE(
      Rig(0x49, SmallPage8(20, 2)).Bad(1, {11}).StopOnFailure().Raises(ERR_GENERAL, "Failing device"));
}

TEST(SkipAreas, RequiredGoodBlocksComeFromTheSettings) {
  Rig rig(0x5E, LargePage8(16, 2));
  // The area is blocks 4 to 7. Sockets 1 and 2 have its first and its last block bad. Socket 3 has
  // the neighbours on both sides bad, 3 and 8, and passes with image blocks 3 to 6 inside the area
  // and 7 in block 9.
  rig.Set(kAreaStart, 4).Set(kAreaSize, 4).Bad({{1, {4}}, {2, {7}}, {3, {3, 8}}});
  ASSERT_TRUE(rig.FailsOnly({1, 2}));
  EXPECT_TRUE(rig.Fails(2, READ, {{7, 2048}}));
  EXPECT_TRUE(
      rig.Printed("BBMgr_Skip_RGB::ReportBadBlock() ERROR:  badblk#7 found within the block#4~#7 is"));
  EXPECT_TRUE(rig.HoldsImage(3, 4, 3, 4));
  EXPECT_TRUE(rig.HoldsImage(3, 9, 7));

  EXPECT_TRUE(rig.StopOnFailure().Raises(ERR_GENERAL, "Unknown error calling ReportBadBlock"));
  EXPECT_TRUE(rig.Set(kAreaStart, 0).Set(kAreaSize, 0).Passes());
}

TEST(SkipAreas, ThePrivateAreaEndsTheImage) {
  Rig rig(0x6B, LargePage8(16, 2));
  ASSERT_TRUE(rig.Set(kPrivateBlocks, 5).Bad(1, {2}).Passes());
  EXPECT_TRUE(rig.HoldsImage(1, 3, 2, 3));
  EXPECT_TRUE(rig.IsErased(1, 6));
  EXPECT_TRUE(rig.Set(kPrivateBlocks, 12).HoldsImage(1, 12, 11));
}

// Bad blocks that push the image past the device's end cost their socket alone, and only where data is lost.
TEST(SkipAreas, ASocketThatTheImageOverrunsFailsAlone) {
  const struct {
    uint32_t id;
    sim::Device device;
    std::vector<uint32_t> failing;  // at power-up
    std::vector<uint32_t> overrun;
    // Image blocks without room on socket 1. For 0x35, 16 blocks less two for bad ones make an
    // image of 14; the list block and bad blocks 3 and 4 leave 13, so image block 13 is lost. For
    // 0x12 one bad block takes a whole group of four, which leaves 12 and loses 12 and 13.
    BlockRange lost;
    uint32_t first_lost_at;  // on a socket without bad blocks
  } cases[] = {
      {0x53, SmallPage8(16, 2), {1}, {2}, {15, 15}, 15},
      {0x35, SmallPage8(16, 2, 2), {3, 4, 5}, {3, 4}, {13, 13}, 14},
      {0x12, SmallPage8(16, 2, 2), {4, 9}, {4}, {12, 13}, 12},
  };
  for (const auto& c : cases) {
    for (const sim::FpgaKind fpga : {kStandardFpga, kAcceleratedFpga}) {
      Rig rig(c.id, c.device);
      rig.Fpga(fpga).Set(kMagic, kImageMagic);
      // Both lists go to the same rig, the second replacing the first. The first fails the socket
      // at power-up; the second gets through that and fails for want of room.
      EXPECT_TRUE(rig.Bad(1, c.failing).FailsOnly({1})) << "ID " << c.id;
      ASSERT_TRUE(rig.Bad(1, c.overrun).FailsOnly({1})) << "ID " << c.id;
      EXPECT_TRUE(rig.Fails(1, READ));
      EXPECT_TRUE(rig.Logged(Format("No room for image block %d on Skt1", c.lost.first).c_str()));
      EXPECT_TRUE(rig.HoldsImage(2, c.first_lost_at, c.lost.first));

      // Erased, the blocks that have no room are left out as if deselected.
      const auto overrun_by_blanks = [&](std::vector<BlockRange> deselected) {
        Rig blank(c.id, c.device);
        blank.Fpga(fpga).Set(kMagic, kImageMagic).Bad(1, c.overrun).BlankImageBlocks(c.lost);
        blank.Deselect(deselected);
        return blank;
      };
      Rig selected = overrun_by_blanks({});
      Rig deselected = overrun_by_blanks({c.lost});
      ASSERT_TRUE(selected.Passes()) << "ID " << c.id;
      ASSERT_TRUE(deselected.Passes()) << "ID " << c.id;
      EXPECT_TRUE(selected.HoldsSameAs(deselected)) << "ID " << c.id;
    }
  }
}

// ---- Withheld pages ----

TEST(SkipMlc, FixedPagesOfTheFirstBlockStayErased) {
  const std::map<uint32_t, std::vector<uint32_t>> cases = {{0x62, {2, 3, 4, 5, 126, 127}},
                                                           {0x8A, {4, 5, 6, 7, 8, 9, 126, 127}}};
  for (const auto& [id, withheld] : cases) {
    // Pages 128 and 129 are there to show that 126 and 127 are withheld by number and not as the
    // last pages of the block. Block 1 is bad, and block 2 then holds image block 1 whole.
    Rig rig(id, SmallPage8(3, 130, 1));
    ASSERT_TRUE(rig.Bad(1, {1}).ThenRead(1).Passes());
    for (uint32_t page = 0; page < 130; ++page) {
      EXPECT_TRUE(std::ranges::count(withheld, page) ? rig.IsPageErased(1, 0, page)
                                                     : rig.HoldsImagePage(1, {0, page}, {0, page}));
    }
    EXPECT_TRUE(rig.HoldsImage(1, 2, 1));

    // Not verified, but read.
    ASSERT_TRUE(rig.Steps({Step::kProgram, Step::kVerify}).Preset(1, 0, 4, 0, {0x12}).ThenRead(1).Passes());
    EXPECT_EQ(rig.ReadBack(0, 4), Hex("12").PaddedTo(528));
  }
}

TEST(SkipMlc, BlankPagesAreWithheldOnlyFromAPlainProgram) {
  Rig rig(0x8B, LargePage16(2, 4, 1));
  // Page 3 is blank but for its last byte, 2111, which is enough to have it programmed. Page 2 is
  // blank to the end and is withheld.
  rig.BlankImagePage(0, 2).BlankImagePage(0, 3).PatchImage(0, 3, 2111, {0xFE});
  ASSERT_TRUE(rig.Passes());
  EXPECT_EQ(rig.Chip(1).history().programmed, (std::vector<sim::PageAddress>{{0, 0}, {0, 1}, {0, 3}}));
  EXPECT_EQ(rig.Steps({Step::kProgramVerify}).Chip(1).history().programmed.size(), 4u);
  // A withheld blank page is still verified: a stray zero in page 2 fails socket 2. The fixed
  // pages in the test before this one are not, and pass with a byte that differs from the image.
  EXPECT_TRUE(rig.Steps({Step::kProgram, Step::kVerify}).Preset(2, 0, 2, 7, {0}).FailsOnly({2}));
}

// ---- Groups of four ----

Rig GroupsOfFour(uint32_t table_blocks, sim::Device device = SmallPage8(48, 2, 12)) {
  Rig rig(0x12, device);
  rig.Set(kMagic, kImageMagic).Set(kTableBlocks, table_blocks);
  return rig;
}

TEST(SkipGroups, ABadBlockCostsTheGroupThatHoldsIt) {
  // Groups do not have to start at multiples of four; that depends on the table size. With two
  // table blocks bad block 7 takes 6 to 9, and with five bad block 13 takes 10 to 13. The count in
  // the log line is of marked blocks, while the list names the whole group, so bad blocks 9 and 10
  // give a count of two and four numbers.
  const struct {
    uint32_t table_blocks;
    std::vector<uint32_t> bad;
    uint32_t group;
    const char* line;
  } cases[] = {
      {4, {9, 10}, 8, "< 2> 8, 9, 10, 11,"}, {2, {7}, 6, "< 1> 6, 7, 8, 9,"},
      {5, {13}, 10, "< 1> 10, 11, 12, 13,"}, {8, {13}, 12, "< 1> 12, 13, 14, 15,"},
      {0, {7}, 4, "< 1> 4, 5, 6, 7,"},       {4, {0}, 0, "< 1> 0, 1, 2, 3,"},
  };
  for (const auto& c : cases) {
    Rig rig = GroupsOfFour(c.table_blocks);
    ASSERT_TRUE(rig.Bad(1, c.bad).Passes());
    EXPECT_THAT(rig.EventLog(), testing::Contains(std::string("Skt1 bad blocks= ") + c.line));
    EXPECT_TRUE(rig.HoldsImage(1, c.group + 4, c.group, 8));
  }
}

TEST(SkipGroups, AFullListFailsTheSocketEvenInsideItsLastGroup) {
  Rig rig = GroupsOfFour(4, SmallPage8(32, 2, 8));
  // Eight entries are allowed. Blocks 4 and 12 fill the list with two groups of four, so socket 1
  // passes. On socket 2 block 13 finds the list full and asks for a ninth entry, although the
  // group of 12 already covers it.
  EXPECT_TRUE(rig.Set("Spare area", 1).Bad(1, {4, 12}).Bad(2, {4, 12, 13}).FailsOnly({2}));
  EXPECT_TRUE(rig.Logged("To many bad blocks on Skt2, need:9 blocks"));
  EXPECT_TRUE(rig.Logged("m_spare_area_type=used"));
  EXPECT_FALSE(rig.Logged("Spare Area settings"));
}

TEST(SkipGroups, TheShiftLeavesOutTheBlocksBetweenTableAndData) {
  Rig rig = GroupsOfFour(4, SmallPage8(48, 2, 4));
  // Logical 4 to 31 stand for 20 to 47, beyond the 44 blocks that are programmed otherwise.
  rig.SelectOnly({{0, 31}}).job().host_half_22 = 1;
  ASSERT_TRUE(rig.Passes());
  EXPECT_TRUE(rig.HoldsImage(1, 0, 0, 4));
  for (uint32_t block = 4; block < 20; ++block) EXPECT_TRUE(rig.IsErased(1, block));
  EXPECT_TRUE(rig.HoldsImage(1, 20, 20, 28));

  ASSERT_TRUE(rig.SelectOnly({{0, 5}, {32, 32}}).Bad(1, {9}).Passes());
  // Bad block 9 costs blocks 8 to 11, so logical 4 and 5, which stand for image blocks 20 and 21,
  // go to 24 and 25. Logical 32 is past the shifted run and keeps its number; the lost group alone
  // moves it, to 36.
  EXPECT_TRUE(rig.HoldsImage(1, 24, 20, 2));
  EXPECT_TRUE(rig.HoldsImage(1, 36, 32));

  // A table that reaches into the data leaves nothing out.
  ASSERT_TRUE(rig.SelectOnly({{0, 47}}).Set(kTableBlocks, 24).Passes());
  EXPECT_TRUE(rig.HoldsImage(2, 0, 0, 44));
}

TEST(SkipGroups, TheShiftNeedsATableOfOneBlockOrMore) {
  for (const sim::FpgaKind fpga : {kStandardFpga, kAcceleratedFpga}) {
    Rig rig = GroupsOfFour(0, SmallPage8(48, 2, 4));
    rig.Fpga(fpga).SelectOnly({{0, 23}}).Bad(1, {5});
    ASSERT_TRUE(rig.Passes());
    EXPECT_TRUE(rig.HoldsImage(1, 8, 4, 20));

    rig.job().host_half_22 = 1;
    EXPECT_TRUE(rig.Raises(ERR_GENERAL, "The shift needs a partition table of at least one block"));
    // With one table block, logical 1 to 23 stand for image blocks 20 to 42, and the group lost to
    // bad block 5 puts them in 24 to 46.
    ASSERT_TRUE(rig.Set(kTableBlocks, 1).Passes());
    EXPECT_TRUE(rig.HoldsImage(1, 0, 0));
    EXPECT_TRUE(rig.HoldsImage(1, 24, 20, 23));
  }
}

TEST(SkipGroups, ASocketWithoutItsPrimaryAreaStartsWithTheData) {
  Rig rig = GroupsOfFour(4, SmallPage8(64, 2, 21));
  // These six bad blocks spoil each of the five groups below block 20, with 19 in the same group
  // as 16. Nothing is left before the data, so the image starts at 20.
  rig.Bad(1, {0, 4, 8, 12, 16, 19}).SelectOnly({{0, 4}});
  ASSERT_TRUE(rig.Passes());
  EXPECT_TRUE(rig.Logged("There are too many bad blocks in Primary Partition Area"));
  EXPECT_TRUE(rig.HoldsImage(1, 20, 0, 5));

  rig.job().host_half_22 = 1;
  ASSERT_TRUE(rig.Passes());
  // With the shift on, socket 1 holds image blocks 20 to 23 where it held 0 to 3 before, while
  // socket 2 still has the table in its first four blocks.
  EXPECT_TRUE(rig.HoldsImage(1, 20, 20, 4));
  EXPECT_TRUE(rig.HoldsImage(2, 0, 0, 4));
  EXPECT_TRUE(rig.HoldsImage(2, 20, 20));
}

// A small chunk gives no room for the shift, also to a socket whose primary area is lost.
TEST(SkipGroups, ASmallChunkShiftsNoSocket) {
  for (const sim::FpgaKind fpga : {kStandardFpga, kAcceleratedFpga}) {
    const auto job = [&](const std::vector<uint32_t>& sockets) {
      Rig rig = GroupsOfFour(4, SmallPage8(64, 2, 21));
      rig.Fpga(fpga).OnlySockets(sockets).ChunkBlocks(16).SelectOnly({{0, 4}}).job().host_half_22 = 1;
      return rig;
    };
    Rig rig = job({1, 2}), alone = job({2});
    ASSERT_TRUE(rig.Bad(1, {0, 4, 8, 12, 16}).Passes());
    EXPECT_TRUE(rig.Logged("There are too many bad blocks in Primary Partition Area"));
    EXPECT_TRUE(rig.HoldsImage(1, 20, 0, 5));
    ASSERT_TRUE(alone.Passes());
    EXPECT_TRUE(alone.HoldsImage(2, 0, 0, 5));
    EXPECT_TRUE(alone.HoldsSameAs(rig));
  }
}

// ---- Lists that a scheme lengthens ----

// A limit of thousands fills most of the module heap with the four lists. What a scheme adds to a list
// at its limit, the rest of a group or a table block, asks the heap for nothing more.
TEST(SkipLists, WhatASchemeAddsToAListAtALargeLimitCostsItsSocketAlone) {
  std::vector<uint32_t> groups;  // 751 groups of four: 3004 entries
  for (uint32_t block = 100; block <= 3100; block += 4) groups.push_back(block);
  const struct {
    uint32_t id;
    sim::Device device;
    std::vector<uint32_t> bad;
    std::vector<BlockRange> selected;
    const char* summary;
    // The first image block without room. The image has 4096 less 3001 blocks, 1095, but 3004
    // listed blocks leave 1092, so 1092 to 1094 find none. Left empty, socket 1 has to pass: with
    // 3000 bad blocks the image of 1096 fits exactly and ends in block 4095.
    std::optional<uint32_t> lost;  // on socket 1, which fails
  } cases[] = {
      // Blocks 56 and 57 join the list, and the image fills every good block. The table of 4096 blocks
      // takes 33 pages.
      {0x0D,
       SmallPage8(4096, 33, 3000),
       RunOf(100, 3000),
       {{0, 3}, {56, 57}, {1092, 1095}},
       "Skt1 bad blocks= <3000> 100, 101,"},
      // Three entries beyond the limit, and three blocks short.
      {0x12,
       SmallPage8(4096, 2, 3001),
       groups,
       {{0, 3}, {1088, 1094}},
       "Skt1 bad blocks= <751> 100, 101, 102, 103, 104,",
       1092},
  };
  for (const auto& c : cases) {
    for (const sim::FpgaKind fpga : {kStandardFpga, kAcceleratedFpga}) {
      const auto job = [&](const std::vector<uint32_t>& sockets) {
        Rig rig(c.id, c.device);
        rig.Fpga(fpga).Set(kMagic, kImageMagic).Set(kTableBlocks, 4).OnlySockets(sockets);
        rig.SelectOnly(c.selected);
        return rig;
      };
      Rig rig = job({1, 2}), alone = job({2});
      rig.Bad(1, c.bad);
      if (c.lost) {
        ASSERT_TRUE(rig.FailsOnly({1})) << "ID " << c.id;
        EXPECT_TRUE(rig.Fails(1, READ));
        EXPECT_TRUE(rig.Logged(Format("No room for image block %d on Skt1", *c.lost).c_str()));
      } else {
        ASSERT_TRUE(rig.Passes()) << "ID " << c.id;
        EXPECT_TRUE(rig.HoldsImage(1, 4095, 1095));
      }
      EXPECT_TRUE(rig.Logged(c.summary));
      ASSERT_TRUE(alone.Passes());
      EXPECT_TRUE(alone.HoldsSameAs(rig)) << "ID " << c.id;
    }
  }
}

// ---- Reading back ----

// The chip block that each image block was read from, or -1. Page 1 of each chip block holds its number.
std::vector<int> BlocksRead(const sim::Settings& settings) {
  constexpr uint8_t kBlocks = 8;
  // No room is kept for bad blocks, so the image is as long as the chip and each of the eight
  // blocks has its place in the result. The empty step list keeps the planted numbers from being
  // programmed over.
  Rig rig(0x8C, SmallPage8(kBlocks, 2, /*max_bad=*/0));
  rig.Set(settings).Bad(2, {1, 5}).Steps({}).ThenRead(2);
  for (uint8_t block = 0; block < kBlocks; ++block) rig.Preset(2, block, 1, 0, {block});
  EXPECT_TRUE(rig.Passes());
  std::vector<int> blocks;
  for (uint32_t block = 0; block < kBlocks; ++block) {
    // A page that was not read is erased, and 0xFF as int8_t is -1. The block numbers, 0 to 7,
    // stay as they are.
    blocks.push_back(static_cast<int8_t>(rig.ReadBack(block, 1)[0]));
  }
  return blocks;
}

TEST(ReadBack, ReadsItsWindowWithoutTheBadBlocks) {
  // A bad block stays as a gap, also when the window is moved to the image's start: from 3, four
  // blocks give 3, 4, a gap and 6. A start of 8 is past the chip and acts as 0, with the total of
  // 3 kept. A total of 0 reads to the end, and so does 0xFFFFFFFE, though 3 added to it wraps to 1
  // in 32 bits.
  const std::pair<sim::Settings, std::vector<int>> cases[] = {
      {{}, {0, -1, 2, 3, 4, -1, 6, 7}},
      {{{kReadBad, 1u}}, {0, 1, 2, 3, 4, 5, 6, 7}},
      {{{kFrom, 3u}, {kTotal, 4u}}, {-1, -1, -1, 3, 4, -1, 6, -1}},
      {{{kFrom, 3u}}, {-1, -1, -1, 3, 4, -1, 6, 7}},
      {{{kFrom, 8u}, {kTotal, 3u}}, {0, -1, 2, -1, -1, -1, -1, -1}},
      {{{kMove, 1u}, {kFrom, 3u}, {kTotal, 4u}}, {3, 4, -1, 6, -1, -1, -1, -1}},
      {{{kMove, 1u}, {kFrom, 3u}}, {3, 4, -1, 6, 7, -1, -1, -1}},
      {{{kMove, 1u}, {kFrom, 3u}, {kTotal, 0u}}, {3, 4, -1, 6, 7, -1, -1, -1}},
      {{{kFrom, 3u}, {kTotal, 0xFFFFFFFEu}}, {-1, -1, -1, 3, 4, -1, 6, 7}},
  };
  for (const auto& c : cases) EXPECT_EQ(BlocksRead(c.first), c.second) << "case " << &c - cases;
}

TEST(ReadBack, AnnouncesItsWindow) {
  Rig rig(0x8C, SmallPage8(16, 2));
  rig.Steps({}).Set(kFrom, 10);
  EXPECT_TRUE(rig.Logged("#10th ~ #25th blocks of the chip will located at the same location of the image"));
  rig.Set(kMove, 1);
  EXPECT_TRUE(
      rig.Logged("#10th ~ #15th blocks of the chip will located from 0th ~ #5th blocks of the image"));
}

TEST(ReadBack, ProgramsNoSocketWithABlockThatIsBadOnOne) {
  Rig rig(0x8C, SmallPage8(8, 2));
  ASSERT_TRUE(rig.Bad(2, {3}).Passes());
  // Bad blocks are not skipped over here. Image block 3 is given up on socket 2 and also on socket
  // 1, where block 3 is good, and image blocks 4 to 7 keep their numbers.
  EXPECT_TRUE(rig.HoldsImage(2, 0, 0, 3));
  EXPECT_TRUE(rig.IsErased(1, 3));
  EXPECT_TRUE(rig.HoldsImage(2, 4, 4, 4));
}

}  // namespace
