#include "tests/support/KnownGoodJobs.h"

namespace {

constexpr char kDumpStart[] = "Dump Area Start Block";
constexpr char kRanOut[] = "Reserved block array too small, too many bad blocks, need:";

void PutRbaIntoHeader(Rig& rig, uint32_t start, uint32_t blocks) {
  rig.PatchImage(0, 0, 36, Le16({start, blocks}));
}

KnownGoodJob Map2Row(uint32_t id) {
  return {.id = id,
          .device = SmallPage8(1024, 2),
          .settings = {{kDumpStart, 4}},
          .select = {{0, 21}},
          .prepare = [](Rig& rig) { rig.ImageBlocks(22); }};
}

const KnownGoodJobs kJobs({
    {.id = 0x07, .prepare = [](Rig& rig) { PutRbaIntoHeader(rig.ImageBlocks(26), 18, 6); }},
    {.id = 0x0B, .prepare = [](Rig& rig) { rig.ImageBlocks(28); }},
    Map2Row(0x1D),
    Map2Row(0x31),
    Map2Row(0x34),
    Map2Row(0x3B),
    {.id = 0x3E,
     .device = SmallPage8(2048, 8),
     .select = {{0, 9}},
     .prepare = [](Rig& rig) { rig.ImageBlocks(10); }},
});

// ---- The RBA from the image's header, or at the top ----

Rig HeaderJob(sim::Device device, uint32_t rba_start, uint32_t rba_blocks, uint32_t image_blocks) {
  Rig rig(0x07, std::move(device));
  PutRbaIntoHeader(rig.ImageBlocks(image_blocks), rba_start, rba_blocks);
  return rig;
}

TEST(FileSystemMap, TheImageStepsOverTheRbaThatItsHeaderNames) {
  Rig rig = HeaderJob(SmallPage8(64, 2), 40, 6, 58);
  ASSERT_TRUE(rig.Bad(1, {5, 40, 50}).Passes());
  EXPECT_TRUE(rig.Logged("m_usRBAStartNo=40, m_usRBABlkAmount=6"));
  EXPECT_TRUE(rig.Logged("Max user data size = 61248 bytes"));
  EXPECT_TRUE(rig.HoldsImage(1, 41, 5));
  EXPECT_TRUE(rig.HoldsImage(1, 43, 44));
  EXPECT_TRUE(rig.HoldsImage(2, 46, 40, 18));
  for (const uint32_t block : {0, 1}) {
    const Data image = rig.ImagePage(block, 0);
    EXPECT_EQ(rig.Page(1, block, 0), image.With(36, Le16({40, 6, 5, 41, 40, 42, 50, 43}).PaddedTo(28)));
    EXPECT_EQ(rig.Page(2, block, 0), image.With(36, Le16({40, 6}).PaddedTo(28)));
    EXPECT_TRUE(rig.HoldsImagePage(1, {block, 1}, {block, 1}));
  }
}

TEST(FileSystemMap, TheMapHasRoomFor117EntriesHoweverLargeTheRba) {
  Rig rig = HeaderJob(SmallPage8(256, 2), 10, 200, 8);
  ASSERT_TRUE(rig.Bad(2, RunOf(20, 118)).FailsOnly({2}));
  EXPECT_EQ(rig.Page(1, 0, 0), rig.ImagePage(0, 0).With(40, Erased(468)));
}

TEST(FileSystemMap, FailsASocketWithABadMapBlockOrAReplacementBeyondTheRba) {
  Rig rig = HeaderJob(SmallPage8(64, 2), 40, 4, 60);
  rig.Bad(1, {1}).Bad(2, {5, 6, 41, 50}).Bad(3, {5, 6, 41});
  ASSERT_TRUE(rig.FailsOnly({1, 2}));
  EXPECT_TRUE(rig.Logged("Both blocks for map table are bad on DUT4"));
  EXPECT_TRUE(rig.Logged(std::string(kRanOut) + "4 blocks on DUT3 "));
}

TEST(FileSystemMap, ReachesTheDeviceLowByteFirstOnEveryBus) {
  for (const sim::Device& device : {SmallPage8(300, 2), SmallPage16(300, 2)}) {
    for (const bool swap : {true, false}) {
      Rig rig(0x0B, device);
      rig.ImageBlocks(296).SelectOnly({{0, 1}, {291, 299}}).FillImageSpares({0, 0}).ByteSwap(swap);
      ASSERT_TRUE(rig.Bad(1, {291}).Bad(2, {0}).AfterOtherDevices({{1, {7, 8}}}).FailsOnly({2}));
      EXPECT_TRUE(rig.Logged("No image page get."));
      EXPECT_TRUE(rig.Logged("Block 0 for map table is bad on DUT3."));
      EXPECT_EQ(rig.Page(1, 0, 0).Part(8), Hex("23 01 28 01").PaddedTo(520));
      EXPECT_TRUE(rig.HoldsImage(1, 1, 1));
      EXPECT_TRUE(rig.HoldsImage(1, 296, 291));
    }
  }
}

TEST(FileSystemMap, AListLongerThanThePageFailsOnlyItsSocket) {
  Rig rig(0x0B, SmallPage8(300, 2, 140));
  rig.ImageBlocks(2).SelectOnly({{0, 1}}).Bad(1, RunOf(10, 131)).Bad(2, RunOf(10, 126));
  ASSERT_TRUE(rig.FailsOnly({1}));
  EXPECT_EQ(rig.Page(2, 0, 0).Part(0, 12), rig.ImagePage(0, 0).Part(0, 8) + Le16({10, 160}));
  EXPECT_EQ(rig.Bytes(2, 0, 0, 508, 4), Le16({135, 285}));
}

// A long list runs on into the spare area and onto the mark, which would make the map block look bad on that
// socket alone.
TEST(FileSystemMap, AListOnTheMarkFailsOnlyItsSocket) {
  for (const sim::FpgaKind fpga : {kStandardFpga, kAcceleratedFpga}) {
    const auto job = [&](const std::vector<uint32_t>& sockets) {
      Rig rig(0x0B, SmallPage8(300, 2, 140));
      rig.Fpga(fpga).OnlySockets(sockets).ImageBlocks(2).SelectOnly({{0, 1}});
      return rig;
    };
    Rig rig = job({1, 2}), alone = job({2});
    ASSERT_TRUE(rig.Bad(1, RunOf(10, 128)).FailsOnly({1}));
    EXPECT_TRUE(rig.Fails(1, AlgorithmTypes::PROGRAM, {{0, 0}}));
    EXPECT_TRUE(rig.Logged("Datafile has invalid bad block mark: blk=0, page=0"));
    EXPECT_TRUE(rig.Logged("m_BadBlkmarkOffset = 5"));
    ASSERT_TRUE(alone.Passes());
    EXPECT_TRUE(alone.HoldsSameAs(rig));
  }
}

TEST(FileSystemMap, Refusals) {
  EXPECT_TRUE(HeaderJob(SmallPage8(64, 2), 58, 6, 8).Raises(ERR_GENERAL, "RBA area exceeds device size."));
  EXPECT_TRUE(HeaderJob(SmallPage8(64, 2), 0, 6, 8).Raises(ERR_GENERAL, "UBA start block is in RBA area."));
  EXPECT_TRUE(HeaderJob(SmallPage8(64, 2), 40, 6, 59).Raises(ERR_IMAGE_TOO_LARGE));
  EXPECT_TRUE(HeaderJob(Nand(256, 2, 256, 8, 8), 40, 117, 8).Raises(ERR_GENERAL, "does not fit into a page"));
  EXPECT_TRUE(Rig(0x0B, SmallPage8(64, 2)).ImageBlocks(61).Raises(ERR_IMAGE_TOO_LARGE));
}

// ---- The second version ----

Rig Map2Job(uint32_t id, sim::Device device, uint32_t dump_start = 1) {
  Rig rig(id, std::move(device));
  rig.Set(kDumpStart, dump_start).ImageBlocks(12).SelectOnly({{0, 11}});
  return rig;
}

TEST(FileSystemMap2, EachVariantHasItsOffsetAndByteOrder) {
  struct Case {
    uint32_t id;
    sim::Device device;
    uint32_t offset;
    const char* entry;
  };
  const Case cases[] = {
      {0x34, SmallPage16(1024, 2), 12, "00 0A 03 ED"}, {0x34, SmallPage8(1024, 2), 12, "0A 00 ED 03"},
      {0x3B, SmallPage16(1024, 2), 56, "00 0A 03 ED"}, {0x1D, SmallPage8(1024, 2), 12, "03 ED 00 0A"},
      {0x31, SmallPage16(1024, 2), 12, "0A 00 ED 03"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Rig rig = Map2Job(c.id, c.device);
    ASSERT_TRUE(rig.Bad(1, {10, 1004}).Passes());
    EXPECT_EQ(rig.Page(1, 0, 0), rig.ImagePage(0, 0).With(c.offset, Hex(c.entry).PaddedTo(80)));
    EXPECT_EQ(rig.Page(2, 0, 0), rig.ImagePage(0, 0).With(c.offset, Erased(80)));
    EXPECT_TRUE(rig.HoldsImagePage(1, {0, 1}, {0, 1}));
    EXPECT_TRUE(rig.HoldsImage(1, 1005, 10));
    EXPECT_TRUE(rig.Logged(c.id == 0x31 ? "UBA_num_blocks = 1004, Max user data size = 1060224 bytes"
                                        : "UBA_num_blocks = 1004, Max user data size = 0x102d80 bytes"));
  }
}

TEST(FileSystemMap2, TheDumpAreaStaysFreeAndCountsAgainstTheImage) {
  Rig rig = Map2Job(0x34, SmallPage8(1024, 2), 10);
  ASSERT_TRUE(rig.ImageBlocks(995).SelectOnly({{0, 1}, {994, 1023}}).Passes());
  EXPECT_TRUE(rig.IsErased(1, 9));
  EXPECT_TRUE(rig.HoldsImage(1, 10, 1));
  EXPECT_TRUE(rig.HoldsImage(1, 1003, 994));
  EXPECT_TRUE(rig.ImageBlocks(996).Raises(ERR_IMAGE_TOO_LARGE));
}

TEST(FileSystemMap2, ALongMapTakesPage1) {
  Rig rig = Map2Job(0x34, SmallPage8(7168, 2, 140));
  rig.Steps({Step::kProgram, Step::kVerify}).OnlySockets({1}).Bad(1, RunOf(100, 126));
  ASSERT_TRUE(rig.Passes());
  EXPECT_TRUE(rig.Logged("data_offset = 500 "));
  EXPECT_EQ(rig.Page(1, 0, 0).Part(508), Le16({224, 7152}).PaddedTo(20));
  EXPECT_EQ(rig.Page(1, 0, 1), Le16({225, 7153}).PaddedTo(528));
}

TEST(FileSystemMap2, AFullRbaPassesAndReadsBackAndAnOverfullOneFails) {
  std::vector<uint32_t> bad = RunOf(1, 19);
  bad.push_back(1010);
  Rig rig = Map2Job(0x31, SmallPage8(1024, 2, 30));
  rig.ImageBlocks(20).SelectOnly({{0, 19}, {1004, 1023}}).Bad(1, bad).Bad(2, RunOf(1, 21)).Bad(3, {0});
  ASSERT_TRUE(rig.ThenRead(1).FailsOnly({2, 3}));
  EXPECT_TRUE(rig.Logged("too many bad block, 21 bad block in socket 2 "));
  EXPECT_TRUE(rig.Logged("Blocks for map table are bad on DUT2"));
  EXPECT_FALSE(rig.Selected(1004));
  EXPECT_TRUE(rig.HoldsImage(1, 1023, 19));
  EXPECT_EQ(rig.ReadBack(19, 1), rig.ImagePage(19, 1));
  EXPECT_EQ(rig.ReadBack(1010, 0), rig.Page(1, 1010, 0));
}

TEST(FileSystemMap2, Refusals) {
  const sim::Device device = SmallPage8(1024, 2);
  EXPECT_TRUE(Map2Job(0x34, device).Unset(kDumpStart).Raises(ERR_GENERAL, "Missing parameter: Dump Area"));
  EXPECT_TRUE(Map2Job(0x3B, device, 0).Raises(ERR_GENERAL, "must be from 1 to 1004"));
  EXPECT_TRUE(Map2Job(0x1D, device, 1005).Raises(ERR_GENERAL, "must be from 1 to 1004"));
  EXPECT_TRUE(Map2Job(0x31, SmallPage8(16384, 2)).Raises(ERR_GENERAL, "does not fit into two pages"));
}

TEST(FileSystemMap2, AUserAreaOf4GiBTakesAnImage) {
  if (sizeof(void*) < 8) GTEST_SKIP() << "the simulated host needs room for the whole image";
  // 8160 blocks of 2^19 + 2^11 + 2^4 bytes: the size's low 32 bits would be too small for two of them.
  sim::Device device = Nand(8320, 16, 32768, 129, 8);
  for (const uint32_t id : {0x0B, 0x34}) {
    device.max_bad_blocks = 160;
    Rig rig(id, device);
    rig.Set(kDumpStart, 1).ImageBlocks(2).BlankImage().Steps({}).OnlySockets({1});
    EXPECT_TRUE(rig.Passes()) << id;
  }
}

// ---- The table of all blocks ----

Rig TableJob(sim::Device device) {
  Rig rig(0x3E, std::move(device));
  rig.ImageBlocks(11).SelectOnly({{10, 10}}).Steps({Step::kProgram, Step::kVerify});
  return rig;
}

Data Places(uint32_t first, uint32_t end) {
  Data places;
  for (uint32_t block = first; block < end; ++block) places = std::move(places) + Le16({block});
  return places;
}

TEST(BlockMapFormat, ListsEveryBlockOfASmallDevice) {
  Rig rig = TableJob(SmallPage8(2048, 9, 80));
  std::vector<uint32_t> no_room = RunOf(20, 69);
  no_room.push_back(1980);
  rig.SelectOnly({{10, 10}, {1978, 2047}}).Bad(1, {10, 1978}).Bad(2, RunOf(20, 71)).Bad(3, no_room);
  ASSERT_TRUE(rig.ThenRead(1).FailsOnly({2, 3}));
  EXPECT_TRUE(rig.Logged("UBA_num_blocks = 1978, Max user data size = 9399456 bytes"));
  EXPECT_TRUE(rig.Logged("too many bad block, 71 bad block in socket 2 "));
  EXPECT_TRUE(rig.Logged(std::string(kRanOut) + "70 blocks on DUT2 "));
  EXPECT_TRUE(rig.HoldsImage(1, 1979, 10));
  EXPECT_EQ(rig.ReadBack(10, 3), rig.ImagePage(10, 3));

  EXPECT_EQ(rig.Page(1, 0, 0),
            Places(0, 256).With(20, Le16({1979})) + Hex("FFFFFFFF 96A966A0 FFFFFFF0 FC3C FFFC"));
  const Data tail = Places(1792, 1978) + Hex("00 01") + Filled(68, 2) + Hex("FFFF EF660DDE 8E3CC264");
  EXPECT_EQ(rig.Page(1, 0, 7), tail.PaddedTo(512, 0) + Hex("FFFFFFFF C3FF0FF0 FFFFFFF0 FFFC FFFC"));
  EXPECT_TRUE(rig.HoldsImagePage(1, {0, 8}, {0, 8}));
}

TEST(BlockMapFormat, SplitsTheStatusOfALargeDeviceOverTwoPages) {
  Rig rig = TableJob(SmallPage8(8192, 32));
  ASSERT_TRUE(rig.OnlySockets({1}).Bad(1, {10}).Passes());
  EXPECT_EQ(rig.Main(1, 0, 30), Places(7680, 7912) + Hex("01") + Filled(47, 2));
  const Data tail = Filled(232, 2) + Hex("B9D998AC F20AB62E");
  EXPECT_EQ(rig.Page(1, 0, 31), tail.PaddedTo(512, 0) + Hex("FFFFFFFF 665696A0 FFFFFFF0 FC3C FFFC"));
}

TEST(BlockMapFormat, Refusals) {
  EXPECT_TRUE(TableJob(SmallPage8(4096, 32)).Raises(ERR_GENERAL, "2048 or 8192 blocks"));
  EXPECT_TRUE(TableJob(LargePage8(2048, 8)).Raises(ERR_GENERAL, "main areas of 512 bytes"));
  EXPECT_TRUE(TableJob(SmallPage8(2048, 7)).Raises(ERR_GENERAL, "at least 8 pages"));
  EXPECT_TRUE(TableJob(SmallPage8(8192, 31)).Raises(ERR_GENERAL, "at least 32 pages"));
}

}  // namespace
