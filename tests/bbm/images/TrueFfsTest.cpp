#include "tests/support/KnownGoodJobs.h"

namespace {

constexpr uint32_t kId = 0x9E;
constexpr uint32_t kUnused = 0xFFFFFFFF;

struct Partition {
  uint32_t start = kUnused, end = kUnused, length = 0, attribute = 0;
};

sim::Settings Partitions(std::vector<Partition> partitions) {
  // On an 8-bit device the signature lies on the factory's mark.
  sim::Settings settings = {{"Special BB Mark Valid", 1u}, {"Bad Block Marker Offset", 7u}};
  partitions.resize(16);
  for (uint32_t number = 1; const Partition& each : partitions) {
    const std::string name = "QMP Partition " + std::to_string(number++);
    settings.insert({{name + " Start", each.start},
                     {name + " End", each.end},
                     {name + " Length", each.length},
                     {name + " Attribute", each.attribute}});
  }
  return settings;
}

const std::vector<Partition> kLayout = {
    {0, 9, 4}, {10, 19, 4}, {20, 549, 500, 0x020109}, {550, 999, 400, 0x010200}, {1000, 1023, 2}};
const std::vector<BlockRange> kSelection = {{0, 3}, {10, 13}, {20, 25}, {550, 553}, {1000, 1023}};
const sim::Device kDevice = SmallPage8(1024, 3, 20);

void PutTables(Rig& rig) {
  const sim::Device device = rig.job().device;
  for (const uint32_t page : {0, 1}) {
    rig.PatchImage(device.blocks - 2, page, 0, Ascii("CNAND"));
    rig.BlankImagePage(device.blocks - 1, page)
        .PatchImage(device.blocks - 1, page, device.main_words, Ascii("BBTABLE"));
  }
}

Rig Job(const std::vector<Partition>& layout = kLayout, const sim::Device& device = kDevice) {
  Rig rig(kId, device);
  PutTables(rig.Set(Partitions(layout)).SelectOnly(kSelection));
  return rig;
}

// Without bad blocks the third partition has ten transfer units and ends on block 1023. One bad block
// gives it eleven, from what the small partitions no longer get, and two or more give it fewer again.
const std::vector<Partition> kFilling = {{0, 99, 84}, {100, 199, 84}, {200, 1020, 814}, {1021, 1023, 2}};
const std::vector<BlockRange> kFillingSelection = {{0, 1}, {100, 101}, {200, 201}, {1015, 1023}};

const KnownGoodJobs kJobs({
    {.id = kId,
     .device = kDevice,
     .settings = Partitions(kLayout),
     .bad = {{1, {2, 21, 600, 1023}}, {3, {11, 530}}, {4, {1022}}},
     .select = kSelection,
     .prepare = PutTables},
    {.id = kId,
     .device = kDevice,
     .settings = Partitions(kFilling),
     .bad = {{1, {3, 150}}, {3, {50, 60, 120}}},
     .select = kFillingSelection,
     .prepare = PutTables},
});

TEST(TrueFfs, TablesDescribeEachSocketsUnits) {
  Rig rig = Job();
  rig.Bad(1, {2, 21, 600, 1023})
      .AfterOtherDevices({{1, {20, 21}}, {2, {21, 1022}}})
      .Set("Debug Messages in Eventlog", 2);
  ASSERT_TRUE(rig.Passes());
  for (const uint32_t page : {0, 1}) {
    const Data image = rig.ImagePage(1022, page);
    EXPECT_EQ(rig.Page(2, 1022, page), image.With(60, Le32({509, 500, 6, 1, 2, 22, 528, 20}))
                                           .With(116, Le32({493, 484, 6, 2, 1, 530, 1021, 529})));
    EXPECT_EQ(rig.Page(1, 1021, page), image.With(60, Le32({507, 500, 4, 1, 2, 23, 527, 20}))
                                           .With(116, Le32({492, 485, 4, 2, 1, 529, 1020, 528})));
    EXPECT_EQ(rig.Page(1, 1022, page),
              rig.ImagePage(1023, page).With(0, Hex("FB FF DF")).With(75, {0xFE}).With(127, {0x7F}));
  }
  EXPECT_TRUE(rig.HoldsImagePage(1, {1022, 2}, {1023, 2}));
  EXPECT_TRUE(rig.HoldsImage(1, 3, 2, 2));
  EXPECT_TRUE(rig.HoldsImage(1, 10, 10, 4));
  EXPECT_TRUE(rig.HoldsImage(1, 22, 21, 5));
  EXPECT_TRUE(rig.HoldsImage(1, 528, 550, 4));
  EXPECT_TRUE(rig.IsErased(1, 1000));
  EXPECT_TRUE(rig.Logged("Mapped socket: 1  BB/PP-table blocks to: 1022 1021 "));
  EXPECT_TRUE(rig.Logged("Relocating whole Partition Skt: 1 P: 3 StartP:  550 Map2:  528 EndP:  956"));
  EXPECT_TRUE(
      rig.Logged("  1 2   20  549  500     507     500      4      1      2     23   527    20    1 5"));
}

TEST(TrueFfs, TheBadBlockTableIsProgrammedFirst) {
  Rig rig = Job(kLayout, ThisDevice());  // whose sector table ends long before that block
  rig.Socket(1).fail_program = {{0, 0}};
  EXPECT_TRUE(rig.StopOnFailure().Fails(1, AlgorithmTypes::PROGRAM));
  EXPECT_EQ(rig.Bytes(2, 1023, 0, 1024, 8), Ascii("BBATLB") + Hex("FF") + Ascii("E"));
  EXPECT_TRUE(rig.HoldsImagePage(2, {1023, 63}, {1023, 63}));
  EXPECT_TRUE(rig.IsErased(2, 1022));
}

TEST(TrueFfs, ReadsItsTableBack) {
  for (const sim::Device& device : {kDevice, LargePage16(1024, 2, 20)}) {
    Rig first = Job(kLayout, device);
    ASSERT_TRUE(first.Bad(1, {2, 21, 1023}).Passes());
    EXPECT_EQ(first.Bytes(1, 1022, 0, 0, 4), Hex(device.width == 8 ? "FBFF DFFF" : "FFFB FFDF"));

    // Socket 2 has a copy of the table and no marks; socket 3 had one at the power-up before.
    Rig again = Job(kLayout, device);
    again.Set("bad block detection", 2)
        .OnlySockets({1, 2, 3})
        .Carry(1, first, 1)
        .Preset(2, 1022, 0, 0, first.Page(1, 1022, 0));
    again.AfterOtherDevices({});
    EXPECT_TRUE(again.FailsOnly({3}));
    EXPECT_TRUE(again.Logged("Fresh and Reprogram devices are mixed e"));
    EXPECT_TRUE(again.Logged("Skt2 bad blocks= < 3> 2, 21, 1023,"));
    EXPECT_EQ(again.Page(2, 1021, 0), first.Page(1, 1021, 0));
  }
}

TEST(TrueFfs, ATableThatListsItselfCanBeKept) {
  const Data table = Erased(528).With(127, {0x7F}).With(512, Ascii("BBTABLE"));
  Rig rig = Job();
  rig.Set("bad block detection", 1)
      .Set("Debug Messages in Eventlog", 1)
      .OnlySockets({1})
      .Preset(1, 1023, 0, 0, table);
  ASSERT_TRUE(rig.Passes());
  EXPECT_TRUE(rig.Logged("BBmark found: s:1 b:1023 i:15, Disabling Erase & Program for BBTABLE block."));
  EXPECT_EQ(rig.Page(1, 1023, 0), table);
  ASSERT_TRUE(rig.Set("Debug Messages in Eventlog", 2).Passes());
  EXPECT_TRUE(rig.HoldsImage(1, 1023, 1023));
}

TEST(TrueFfs, SmallPagesAreMarkedInByte5AndAtTheJobsOffset) {
  Rig rig = Job();
  rig.Steps({}).Preset(1, 700, 0, 517, Hex("00 FF 00")).Preset(1, 701, 0, 512, Filled(7, 0x00));
  EXPECT_TRUE(rig.Logged("Skt1 bad blocks= < 1> 700,"));
}

TEST(TrueFfs, FailsTheSocketOnWhichABlockHasNoPlace) {
  const std::vector<Partition> layout = {{0, 3, 4}, {4, 9, 4}, {10, 59, 49}, {60, 63, 1}};
  const struct {
    std::vector<uint32_t> bad;
    const char* line;
  } kCases[] = {
      {{2}, "Too many bad (1) blocks in partition 0 on DUT1"},
      {{60, 62, 63}, "Too many bad (3) blocks in partition 3 on DUT1"},
      {{9}, "No room for image block 9 on Skt1"},                // outside all units
      {{11, 12, 13, 14}, "No room for image block 58 on Skt1"},  // the last unit reaches the tables
  };
  for (const auto& each : kCases) {
    Rig rig = Job(layout, SmallPage8(64, 2, 8));
    rig.SelectOnly({{0, 7}, {9, 58}, {62, 63}}).Bad({{1, each.bad}, {2, {5, 11, 12, 13}}});
    EXPECT_TRUE(rig.FailsOnly({1}));
    EXPECT_TRUE(rig.Logged(each.line));
    // So small a device has no transfer units.
    EXPECT_EQ(rig.Bytes(2, 62, 0, 60, 12), Le32({49, 49, 0}));
  }
  // Erased, the block outside all units, or the unit on the tables' place, is left out instead.
  for (const auto& [bad, lost] : {std::pair{std::vector<uint32_t>{9}, 9u}, {{11, 12, 13, 14}, 58}}) {
    Rig erased = Job(layout, SmallPage8(64, 2, 8));
    erased.SelectOnly({{0, 7}, {9, 58}, {62, 63}})
        .BlankImageBlocks({lost, lost})
        .Bad({{1, bad}, {2, {5, 11, 12, 13}}});
    EXPECT_TRUE(erased.Passes());
    EXPECT_EQ(erased.Bytes(1, 62, 0, 0, 5), Ascii("CNAND"));
  }
}

TEST(TrueFfs, FailsTheSocketWhoseBadBlockWouldOverwriteTheSignature) {
  Rig rig = Job({{0, 9, 4}, {10, 2999, 4}, {3000, 3023, 2}}, SmallPage16(3024, 2));
  rig.SelectOnly({{0, 0}, {3022, 3023}}).Steps({Step::kProgram});
  EXPECT_TRUE(rig.Bad({{1, {2047}}, {2, {2048}}, {3, {2103}}, {4, {2104}}}).FailsOnly({2, 3}));
}

TEST(TrueFfs, UnitsThatPassTheEndWithoutBadBlocksAreRefusedWhateverTheSockets) {
  // Without bad blocks the second partition has 12 transfer units and ends on logical block 1024; with
  // one it would have 11.
  for (const std::vector<uint32_t>& bad : {std::vector<uint32_t>{}, {5}}) {
    Rig rig = Job({{0, 9, 4}, {20, 1020, 993}, {1021, 1023, 2}});
    rig.SelectOnly({{20, 20}, {1022, 1023}}).OnlySockets({1}).Bad(1, bad);
    EXPECT_TRUE(rig.Raises(ERR_CHECK_FAILED, "assert failed: endPart<m_dev_blocks"));
  }
  Rig longer = Job({{0, 99, 84}, {100, 199, 84}, {200, 1020, 815}, {1021, 1023, 2}});
  EXPECT_TRUE(longer.Bad(1, {500}).Raises(ERR_CHECK_FAILED, "assert failed: endPart<m_dev_blocks"));
}

TEST(TrueFfs, ASocketWhoseUnitsPassTheEndFailsAlone) {
  for (const sim::FpgaKind fpga : {kStandardFpga, kAcceleratedFpga}) {
    Rig rig = Job(kFilling);
    rig.SelectOnly(kFillingSelection).Fpga(fpga).OnlySockets({1, 2}).Bad(1, {500});
    ASSERT_TRUE(rig.FailsOnly({1}));
    EXPECT_TRUE(rig.Fails(1, AlgorithmTypes::READ));
    EXPECT_TRUE(rig.Logged("Too many bad (1) blocks in partition 2 on DUT1"));
    // The partition below the tables grows up to them.
    EXPECT_EQ(rig.Bytes(2, 1022, 1, 60, 32), Le32({822, 812, 10, 0, 0, 200, 1021, 200}));

    Rig alone = Job(kFilling);
    ASSERT_TRUE(alone.SelectOnly(kFillingSelection).Fpga(fpga).OnlySockets({2}).Passes());
    EXPECT_TRUE(alone.HoldsSameAs(rig));
    Rig read = rig.ReadingOf(2);
    ASSERT_TRUE(read.Passes());
    EXPECT_EQ(read.ReadBack(1020, 2), rig.ImagePage(1020, 2));
    EXPECT_EQ(read.ReadBack(1022, 1), rig.Page(2, 1022, 1));
  }
}

TEST(TrueFfs, RefusesWhatCannotBeLaidOut) {
  const struct {
    std::vector<Partition> layout;
    const char* message;
    HOST_ERROR_E code = ERR_GENERAL;
  } kCases[] = {
      {{{0, 9}, {10, 1024}}, "Partition End Address exceeds device size."},
      {{{0, 9}, {10, kUnused}}, "Partition End Address exceeds device size."},
      {{{0, 9}, {11, 10}}, "Partition Start address exceeds end address."},
      {{{0, 9}, {}, {20, 1023}}, "Partition overlap."},
      {{{0, 1023}}, "At least two partitions"},
      {{{0, 9, 1024}, {10, 1023}}, "endPart<m_dev_blocks", ERR_CHECK_FAILED},
  };
  for (const auto& each : kCases) EXPECT_TRUE(Job(each.layout).Raises(each.code, each.message));
  EXPECT_TRUE(Job().Set("Bad Block Marker Offset", 16).Raises(ERR_GENERAL, "Marker Offset"));
  EXPECT_TRUE(Job(kLayout, LargePage8(1024, 2))
                  .Set("Bad Block Marker Offset", 63)
                  .Raises(ERR_GENERAL, "Marker Offset"));
  EXPECT_TRUE(Job().BlankImagePage(1023, 1).Raises(ERR_CONFIG, "BBTABLE not found in image.bin"));
  EXPECT_TRUE(Job().BlankImagePage(1022, 0).Raises(ERR_CONFIG, "CNAND-PP-TABLE not found in image.bin"));
}

}  // namespace
