// What the XSR schemes refuse, and which sockets they fail.
#include "tests/bbm/xsr/XsrJobs.h"

namespace {

using namespace xsr_jobs;

// The device keeps its 32 blocks and only the image's length changes. So 33 makes the image longer
// than the device, and 11 or 31 leave it shorter.
sim::Device WithImageBlocks(uint32_t blocks) {
  sim::Device device = LargePage16(32, 2);
  device.image_blocks = blocks;
  return device;
}

TEST(XsrRefusals, Settings) {
  // Most cases sit right at a limit. A reservoir of 11 blocks from 20 ends at 31, one block short
  // of the device's 32. Start 0xFFFFFFFF plus 33 is 32 once cut to 32 bits, which would look like
  // a perfect fit, so the check must not add in 32 bits. The sizes 2, 3 and 5 are one less than
  // the 3, 4 and 6 special blocks. In the partition list, {12, {1, 1, 1, 1}} is twelve equal
  // partitions, which take the numbers 4 to 15 and so replace the closing entry with ID 0.
  const struct {
    uint32_t id;
    sim::Settings set;
    HOST_ERROR_E code;
    const char* message;
  } kCases[] = {
      {0x21, {{kUbaStart, 32}}, ERR_GENERAL, "UBA area exceeds device size."},
      {0x21, {{kRbaSize, 0x7FFFFFFF}}, ERR_GENERAL, "RBA area exceeds device size."},
      {0x3F, {{kRbaStart, 0xFFFFFFFF}, {kRbaSize, 33}}, ERR_GENERAL, "RBA area exceeds device size."},
      {0x21, {{kRbaSize, 11}}, ERR_GENERAL, "RBA area is not at the end of the device"},
      {0x21, {{kUbaStart, 20}}, ERR_GENERAL, "UBA start block is in RBA area."},
      {0x21, {{kUbaStart, 9}}, ERR_GENERAL, "Start of second partition is below UBA start"},
      {0x21, {{kUnlockedStart, 20}}, ERR_GENERAL, "Start of second partition overlaps with RBA area"},
      {0x22, {{kRbaStart, 30}, {kRbaSize, 2}}, ERR_CONFIG, "its 3 special blocks"},
      {0x40, {{kRbaStart, 29}, {kRbaSize, 3}}, ERR_CONFIG, "its 4 special blocks"},
      {0x4D, {{kRbaStart, 27}, {kRbaSize, 5}}, ERR_CONFIG, "its 6 special blocks"},
      {0x5F, {{"NumOfPartEntry", 4}}, ERR_GENERAL, "Missing parameter: Partition 4 ID"},
      {0x5F, {{"NumOfPartEntry", 32}}, ERR_CONFIG, "NumOfPartEntry"},
      {0x8F, {{"ST770 Partition 3 Attribute", 1}}, ERR_GENERAL, "RBA area is not at the end of the device"},
      {0x8F, {{"ST770 Partition 3 Start", 27}, {"ST770 Partition 3 Length", 5}}, ERR_CONFIG, "its 6 special"},
      {0x8F, {{"ST770 Partition 1 Length", 0xFFFFFFFF}}, ERR_GENERAL, "overlaps with RBA area"},
      {0x8F, {{"ST770 Partition 0 Length", 20}}, ERR_CONFIG, "Partition 0"},
      {0x8F,
       {{"ST770 Partition 1 Start", 21}, {"ST770 Partition 1 Attribute", 1}},
       ERR_CONFIG,
       "Partition 1"},
      {0x8F, Partitions("ST770 Partition", 4, {12, {1, 1, 1, 1}}), ERR_CONFIG, "partition list"},
      {0x8F, Partitions("ST770 Partition", 0, {{9, 0x30000000, 20, 12}, {0, 0, 0xFFFFFFFF, 0}}), ERR_CONFIG,
       "partition list"},
  };
  // The case's settings go on top of a complete job for that scheme, so the refusal comes from the
  // values listed and not from something left out.
  for (const auto& c : kCases) EXPECT_TRUE(Job(c.id).Set(c.set).Raises(c.code, c.message));

  const std::pair<uint32_t, std::string> kRequired[] = {
      {0x21, "OS: Number of blocks"}, {0x52, kLpcbLocation}, {0x4D, kTableInBytes}, {0x70, "EPIASize"}};
  // One setting is taken out of an otherwise complete job, and the message must end with that
  // setting's name.
  for (const auto& [id, name] : kRequired) {
    EXPECT_TRUE(Job(id).Unset(name).Raises(ERR_GENERAL, "Missing parameter: " + name));
  }
}

TEST(XsrRefusals, Devices) {
  // Nand takes blocks, pages, main size, spare size and bus width, with the sizes counted in units
  // of the bus. Settings stay those of the standard job, so the geometry or the image length alone
  // causes the refusal.
  const struct {
    uint32_t id;
    sim::Device device;
    HOST_ERROR_E code;
    const char* message;
  } kCases[] = {
      {0x21, SmallPage16(32, 2), ERR_CONFIG, "Under development."},
      {0x4D, Nand(32, 2, 4096, 128, 8), ERR_CONFIG, "Not defined spare area."},
      {0x21, Nand(32, 2, 1024, 32, 8), ERR_CONFIG, "Not defined spare area."},
      {0x1C, Nand(32, 2, 2048, 32, 8), ERR_CONFIG, "Not defined spare area."},
      {0x22, Nand(32, 2, 512, 8, 8), ERR_CONFIG, "Not defined spare area."},
      {0x8F, Nand(32, 2, 512, 8, 16), ERR_CONFIG, "Not defined spare area."},
      {0x21, WithImageBlocks(33), ERR_GENERAL, "Image blks exceed device blks"},
      {0x21, WithImageBlocks(11), ERR_GENERAL, "No blocks are left"},
      {0x8F, WithImageBlocks(31), ERR_CONFIG, "as many blocks as the device"},
      {0x4B, LargePage16(32, 2), ERR_CONFIG, "too small"},
  };
  for (const auto& c : kCases) EXPECT_TRUE(Job(c.id, c.device).Raises(c.code, c.message));

  EXPECT_TRUE(Job(0x1C, WithImageBlocks(31)).Set(kLpcbLocation, 1).Raises(ERR_BLOCK_MAP));
}

// Their large pages are composed of 2048 main bytes and the spares behind them, which on 2048 words of a
// 16-bit bus would still be main area.
TEST(XsrRefusals, LargePagesOfTwiceTheSize) {
  const sim::Device wide = Nand(32, 2, 2048, 64, 16);
  for (const uint32_t id : {0x1C, 0x4D, 0x5F, 0x70, 0x84}) {
    SCOPED_TRACE(testing::Message() << "scheme " << id);
    Rig rig = Job(id, wide);
    EXPECT_TRUE(rig.Raises(ERR_CONFIG, "Not defined spare area."));
    EXPECT_TRUE(rig.Printed("m_page_size = 2048"));
    // The same numbers on an 8-bit bus pass, which shows that the doubled page is what these
    // schemes refuse.
    EXPECT_TRUE(Job(id, Nand(32, 2, 2048, 64, 8)).Passes());
  }
  // This scheme refuses the wide page with another message, so it can't join the list above.
  EXPECT_TRUE(Job(0x52, wide).Raises(ERR_CONFIG, "Under development."));
}

// The reservoir has 12 blocks, and this scheme keeps 4 of them for itself, which leaves 8
// replacements. Socket 2 has eight bad blocks, 4 to 11, and just fits. Socket 3 has a ninth, block
// 12, and fails.
TEST(XsrLimits, AReservoirIsFilledToItsLastBlock) {
  Rig rig = Job(0x40);
  rig.Bad(2, RunOf(4, 8)).Bad(3, RunOf(4, 9));
  ASSERT_TRUE(rig.FailsOnly({3}));
  EXPECT_TRUE(rig.Logged("To many bad blocks on Skt3, need:10 blocks"));
  // Replacements go to the unlocked area first: image blocks 8 to 11 stand in 22 to 25, and locked
  // block 7 follows in 26.
  EXPECT_TRUE(rig.HoldsImage(2, 22, 8, 4));
  EXPECT_TRUE(rig.HoldsImage(2, 26, 7));
}

// Sockets 2 and 3 have `fitting` and one more bad blocks from block 8 on. Only the tables are written.
Rig CrowdedJob(uint32_t id, sim::Device device, uint32_t fitting) {
  Rig rig = Job(id, std::move(device));
  // The reservoir fills the device from block 300 to its end at 600. With 300 blocks it outlasts
  // the longest bad block list used here, 255, so the map is what runs out.
  rig.Set({{kRbaStart, 300}, {kRbaSize, 300}}).BlankImage().SelectOnly({{0, 0}}).Steps({Step::kProgram});
  rig.Bad(2, RunOf(8, fitting)).Bad(3, RunOf(8, fitting + 1));
  return rig;
}

TEST(XsrLimits, AMapSectorHolds127Entries) {
  for (const uint32_t id : {0x4D, 0x5F}) {
    Rig rig = CrowdedJob(id, SmallPage8(600, 5), 127);
    ASSERT_TRUE(rig.FailsOnly({3}));
    EXPECT_TRUE(rig.Logged("Map table is too small for 128 blocks on DUT2 "));
    // A sector starts with a four-byte header and then has four bytes for each entry, so 4 + 127 *
    // 4 = 512 fills it. Entry 127 starts at 4 + 126 * 4 = 508 and names bad block 8 + 126 = 134.
    EXPECT_EQ(rig.Bytes(2, 302, 4, 508, 4), Le16({134, 130}));
    // With StopOnFailure the same overflow raises an error instead of failing one socket.
    EXPECT_TRUE(rig.StopOnFailure().Raises(ERR_GENERAL, "unexpected number or position of bad blocks"));
  }
  // The SMD format has that many for each area.
  EXPECT_TRUE(CrowdedJob(0x5F, SmallPage8(600, 5), 127).Set(kUnlockedStart, 9).Passes());
}

// Two sectors hold 2 * 127 = 254 entries, so socket 2 fits exactly and socket 3 has one too many.
TEST(XsrLimits, SmdMapsGoOnInASecondSectorOnLargePages) {
  for (const uint32_t id : {0x5F, 0x70}) {
    Rig rig = CrowdedJob(id, LargePage16(600, 2), 254);
    ASSERT_TRUE(rig.FailsOnly({3}));
    // The last entry of the first sector ends at byte 1023. The next sector opens with its own
    // header, FE FC 01 00, and goes on with the following bad block, 135.
    EXPECT_EQ(rig.Bytes(2, 302, 1, 1020, 12), Le16({134, 130, 0xFCFE, 1, 135, 131}));
    // Entry 254 names block 8 + 253 = 261. In the sector that starts at 1024 it would stand at
    // 1532; 2044 is the same place in the next 512 bytes.
    EXPECT_EQ(rig.Bytes(2, 302, 1, 2044, 4), Le16({261, 257}));
    // VADI judges the maps again at the image's first page.
    EXPECT_EQ(std::ranges::count(rig.EventLog(), "Map table is too small for 255 blocks on DUT2 "),
              id == 0x70 ? 2 : 1);
  }
}

TEST(XsrLimits, StNeedsItsLoaderBlocksAndRoomBehindPartition0) {
  // Partition 0 is blocks 0 to 3 and partition 1 starts at 6. Socket 1 loses block 3 out of
  // partition 0 and fails. Socket 2 has a single bad block in the gap, 5, and passes. Socket 3 has
  // two bad blocks, one of them in the gap, and fails.
  Rig rig = Job(0x8F);
  rig.BlankImage().Bad(1, {3}).Bad(2, {5}).Bad(3, {4, 9});
  EXPECT_TRUE(rig.FailsOnly({1, 3}));
  EXPECT_TRUE(rig.Logged("XLoader block are bad in socket 1 "));
  EXPECT_TRUE(rig.Logged("too many bad block, 2 bad block in socket 3 "));
}

// Partitions start at blocks 4, 1024 and 2048. Partition 0 has 20 blocks for replacements.
Rig ThreePartitionJob(uint32_t blocks = 2060) {
  Rig rig(0x4B, LargePage16(blocks, 16, 200));
  // With no steps and just blocks 0 to 4 selected, a test adds the step that it is about.
  rig.OnlySockets({2, 3}).SelectOnly({{0, 4}}).Steps({});
  return rig;
}

// Socket 2's bad block 2 pushes boot block 3 onto block 4, the first of partition 0.
TEST(XsrLimits, ABootBlockPushedIntoPartition0HasNoPlace) {
  Rig rig = ThreePartitionJob();
  rig.Bad(2, {2}).Steps({Step::kProgram, Step::kVerify});
  ASSERT_TRUE(rig.FailsOnly({2}));
  EXPECT_TRUE(rig.Logged("No room for image block 3 on Skt2"));
  // Socket 2's failure must not disturb its neighbour, which still gets all five blocks in place.
  EXPECT_TRUE(rig.HoldsImage(3, 0, 0, 5));

  // Without boot block 3 nothing has to move into partition 0. Image block 2 goes to block 3, and
  // block 4 keeps its own data.
  Rig deselected = ThreePartitionJob();
  deselected.Bad(2, {2}).Deselect({{3, 3}}).Steps({Step::kProgram, Step::kVerify}).BlankImageBlocks({3, 3});
  ASSERT_TRUE(deselected.Passes());
  EXPECT_TRUE(deselected.HoldsImage(2, 3, 2));
  EXPECT_TRUE(deselected.HoldsImage(2, 4, 4));
  // An image block that is blank needs no place either, so the job that failed above now passes
  // and leaves the same contents as deselecting the block.
  EXPECT_TRUE(rig.BlankImageBlocks({3, 3}).Passes());
  EXPECT_TRUE(rig.HoldsSameAs(deselected));
}

// The lists are only cut to the three reservoirs together.
TEST(XsrLimits, APartitionsReservoirCanOverflow) {
  // Blocks 10 to 29 use up all 20 replacements of partition 0. One more, block 30, overflows it
  // below, although the other partitions' reservoirs are still free.
  EXPECT_TRUE(ThreePartitionJob().Bad(2, RunOf(10, 20)).Passes());

  Rig rig = ThreePartitionJob();
  rig.Bad(2, RunOf(10, 21)).Bad(3, {10}).Steps({Step::kProgram});
  ASSERT_TRUE(rig.FailsOnly({2}));
  EXPECT_TRUE(rig.Logged("RBA table overflow in partition 0 on DUT3 "));
  EXPECT_TRUE(rig.HoldsImage(3, 0, 0, 5));
  EXPECT_TRUE(rig.StopOnFailure().Raises(ERR_GENERAL, "unexpected number or position of bad blocks"));
}

TEST(XsrLimits, EachPartitionMaps127BlocksWhereverTheyAreListed) {
  std::vector<uint32_t> bad = RunOf(3000, 127);
  // Block 10 lies in partition 0, so socket 2 has 128 bad blocks in all but still 127 in the
  // partition from 2048 on.
  bad.push_back(10);
  Rig rig = ThreePartitionJob(2048 + 6656);  // 130 replacements from block 8573 on
  // Socket 3's 128 bad blocks would fit into the 130 replacements, so it is the map that stops
  // them.
  rig.BlankImage().Bad(2, bad).Bad(3, RunOf(3000, 128)).Steps({Step::kProgram});
  ASSERT_TRUE(rig.FailsOnly({3}));
  EXPECT_TRUE(rig.Logged("Map table is too small for 128 blocks on DUT2 "));
  // Entry 127 is bad block 3000 + 126 = 3126. Its replacement number 128 counts from block 8571,
  // where the map is: the first replacement, 8573, is number 2, and 126 more make 128.
  EXPECT_EQ(rig.Bytes(2, 8571, 1, 508, 4), Le16({3126, 128}));
}

}  // namespace
