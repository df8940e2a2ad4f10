/*
 * Runs simulated programming jobs with the bad block schemes that split a device into partitions,
 * and checks where image blocks land on each socket. The helpers turn one list of block ranges
 * into the settings that a given scheme reads, so a single traced layout serves many scheme
 * numbers. A rig collects settings, bad blocks and steps; a check such as Passes, FailsOnly or
 * Raises gives the verdict, and the tests then look at contents, selection or log. Two tests go
 * around the job's steps and drive a scheme directly inside a started programmer.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/bbm/partition/LeftOutBlocks.h"
#include "tests/bbm/partition/MultiPartitionSettings.h"
#include "tests/support/KnownGoodJobs.h"

namespace {

using namespace multi_partition;
using AlgorithmTypes::READ;

// Block n starts at page 4n, which the traces of the page-based settings rely on.
constexpr uint32_t kPages = 4;
// The first range has 12 blocks for 8 of data, so 4 spares; the second has 14 for 9, so 5 spares.
// Blocks 12, 13 and 28 to 31 of a 32-block device lie in no partition.
const std::vector<Range> kTwo = {{0, 11, 8}, {14, 27, 9}};

// Scheme 0x75 also reads a Fixed entry and raises when that of the first partition is missing, so
// all sixteen get a 0 here. These names count from 1, while the log counts partitions from 0.
sim::Settings Fixed(const std::vector<Range>& ranges, uint32_t start_may_be_bad = 0) {
  sim::Settings settings = Sixteen(ranges, "SMP");
  for (int n = 1; n <= 16; ++n) settings["SMP Partition " + std::to_string(n) + " Fixed"] = 0u;
  settings["Fix Partition Start Block"] = start_may_be_bad;
  return settings;
}

// These names count from 0, and the number of ranges goes in as the maximum. The offset is in bus
// words: on an 8-bit device with 528-byte pages, 528 * 4 = 2112 words make one block.
sim::Settings Counted(const std::vector<Range>& ranges, uint32_t offset_words = 0) {
  return Numbered(
      "QMP", 0, ranges,
      {{"QMP Max Partitions", static_cast<uint32_t>(ranges.size())}, {"QMP Data Offset", offset_words}});
}

// Takes pages where the other helpers take blocks, and writes just the given partitions, since the
// scheme also gets their number.
sim::Settings InPages(const std::vector<Range>& ranges) {
  return Numbered("SMP", 1, ranges, {{"SMP Partition Number", static_cast<uint32_t>(ranges.size())}});
}

// The settings that give a scheme these partitions, in blocks.
sim::Settings SettingsFor(uint32_t id, std::vector<Range> ranges) {
  if (id == 0x73) return Counted(ranges);
  if (id == 0x75) return Fixed(ranges);
  if (id != 0x42 && id != 0x78 && id != 0x95) {
    return Sixteen(ranges, id == 0x83 ? "D30" : id == 0x88 ? "IMP" : "QMP");
  }
  // The end is inclusive, so it must become the last page of its block: {2, 7, 4} turns into pages
  // {8, 31, 16}. Multiplying alone would give 28 and cut three pages off the partition.
  for (Range& r : ranges) r = {r.start * kPages, r.end * kPages + kPages - 1, r.length * kPages};
  return InPages(ranges);
}

// A test may call Set on the result again, which adds to these settings or replaces single ones.
Rig Job(uint32_t id, const std::vector<Range>& ranges, sim::Device device = SmallPage8(32, kPages)) {
  Rig rig(id, device);
  rig.Set(SettingsFor(id, ranges));
  return rig;
}

// Character n stands for block n, so a failed comparison shows at once which block differs.
std::string Selection(Rig& rig, uint32_t blocks = 32) {
  std::string picture;
  for (uint32_t block = 0; block < blocks; ++block) picture += rig.Selected(block) ? '#' : '.';
  return picture;
}

size_t LinesWith(Rig& rig, const std::string& text) {
  return std::ranges::count_if(rig.EventLog(),
                               [&](auto& line) { return line.find(text) != std::string::npos; });
}

// Six small partitions fill the places in front, so that the given range becomes partition 6 in
// the log's count, the one that scheme 0x93 treats as its FTL partition. Blocks 0 to 10 are taken
// by the others.
std::vector<Range> WithSeventh(Range seventh) {
  return {{0, 0, 1}, {1, 1, 1}, {2, 4, 1}, {5, 7, 1}, {8, 8, 1}, {9, 10, 1}, seventh};
}

// The rows respect what their schemes accept. 0x74 gets its ranges in descending order with an
// unused one between, which 0x1A would refuse; the first range of 0x78 is the boot partition; and
// 0x73 has its data offset by one block.
const KnownGoodJobs kJobs({
    {.id = 0x1A, .settings = SettingsFor(0x1A, kTwo)},
    {.id = 0x42, .settings = SettingsFor(0x42, kTwo)},
    {.id = 0x56,
     .device = LargePage8(1024, 64),
     .settings = Sixteen({{0, 7, 1}}),
     .bad = {{1, {992}}, {3, {5, 992, 993}}, {4, {995}}},
     .select = {{0, 0}}},
    {.id = 0x69, .settings = SettingsFor(0x69, kTwo)},
    {.id = 0x72, .device = SmallPage16(32, kPages), .settings = SettingsFor(0x72, kTwo)},
    {.id = 0x73, .settings = Counted(kTwo, 528 * kPages)},
    {.id = 0x74, .settings = SettingsFor(0x74, {kTwo[1], {}, kTwo[0]})},
    {.id = 0x75, .settings = SettingsFor(0x75, kTwo)},
    {.id = 0x78, .settings = SettingsFor(0x78, {{0, 3, 1}, {4, 31, 20}})},
    {.id = 0x81, .device = LargePage8(32, 2), .settings = SettingsFor(0x81, kTwo)},
    {.id = 0x83, .settings = SettingsFor(0x83, kTwo)},
    {.id = 0x88, .device = LargePage16(32, 2), .settings = SettingsFor(0x88, kTwo)},
    {.id = 0x93, .settings = Sixteen(WithSeventh({12, 27, 10}))},
    {.id = 0x95, .settings = SettingsFor(0x95, {{0, 11, 8}, {12, 31, 9}})},
    {.id = 0x99, .settings = SettingsFor(0x99, kTwo)},
    {.id = 0x9F, .settings = SettingsFor(0x9F, kTwo)},
});

TEST(MultiPartition, EachPartitionSkipsFromItsOwnStart) {
  for (const uint32_t id : {0x1A, 0x42, 0x69, 0x72, 0x73, 0x74, 0x75, 0x81, 0x83, 0x88, 0x93, 0x99, 0x9F}) {
    SCOPED_TRACE(id);
    Rig rig = Job(id, {{2, 7, 4}, {10, 19, 8}});
    // On socket 1, blocks 3 and 4 move image blocks 3 to 5 up to 5 to 7. Block 8 lies between the
    // partitions and moves nothing, so the second partition starts at 10 again and only block 12
    // shifts it: image 12 to 17 go to 13 to 18. The devices programmed before have other bad
    // blocks, which must leave no trace in these maps.
    rig.Bad(1, {3, 4, 8, 12}).Bad(4, {7, 11, 19}).AfterOtherDevices({{1, {5}}, {2, {13}}}).ThenRead(1);
    ASSERT_TRUE(rig.Passes());
    EXPECT_EQ(Selection(rig), "..####....########..............");
    EXPECT_TRUE(rig.HoldsImage(1, 2, 2));
    EXPECT_TRUE(rig.HoldsImage(1, 5, 3, 3));
    EXPECT_TRUE(rig.HoldsImage(1, 10, 10, 2));
    EXPECT_TRUE(rig.HoldsImage(1, 13, 12, 6));
    EXPECT_TRUE(rig.HoldsImage(2, 10, 10, 8));
    EXPECT_TRUE(rig.HoldsImage(4, 12, 11, 7));
    EXPECT_TRUE(rig.IsErased(1, 19));
    EXPECT_EQ(rig.ReadBack(17, 1), rig.ImagePage(17, 1));
    EXPECT_EQ(rig.ReadBack(25, 1), Erased(528));  // in no partition
  }
}

TEST(MultiPartition, FailsTheSocketThatLacksSparesWhateverTheHostAnswers) {
  for (const auto& [id, line] : {std::pair{0x1A, "Not enough blocks in partition 1 on SKT 4 "},
                                 {0x93, "Not enough blocks in partition 1 on SKT 4 "},
                                 {0x9F, "Not enough blocks in partition 1 on DUT4 "},
                                 {0x42, "Not enough blocks in partition 1 on DUT4 "}}) {
    Rig rig = Job(id, {{2, 7, 4}, {10, 19, 8}});
    // The second partition has ten blocks for eight of data. Socket 4 loses three of them and
    // keeps seven, one too few. Socket 3 has four bad blocks, but 9 and 20 lie outside, so exactly
    // eight remain and it must pass.
    rig.Bad(4, {10, 12, 19}).Bad(3, {9, 10, 19, 20});
    EXPECT_TRUE(rig.FailsOnly({4}));
    EXPECT_TRUE(rig.Fails(4, READ));
    EXPECT_TRUE(rig.Logged(line));
    // Even when the host is told to stop on a failure, the lack of spares must stay a failure of
    // the socket and not end the job with a raise.
    EXPECT_FALSE(rig.StopOnFailure().Raises(ERR_GENERAL));
  }
}

TEST(MultiPartition, APartitionMayStartInTheSparesOfAnotherUntilTheyAreNeeded) {
  const Range lower = {0, 15, 6};
  const Range upper = {7, 19, 10};
  for (const auto& [id, ranges] :
       {std::pair{0x1A, std::vector{lower, upper}}, {0x42, {lower, upper}}, {0x74, {upper, lower}}}) {
    SCOPED_TRACE(id);
    Rig rig = Job(id, ranges);
    // The lower partition needs six good blocks in front of block 7. With block 2 bad it uses 0, 1
    // and 3 to 6, which just fits; with 2 and 6 bad it would need block 7, where the upper one
    // starts.
    rig.Bad(1, {2}).Bad(2, {2, 6});
    EXPECT_TRUE(rig.FailsOnly({2}));
    EXPECT_TRUE(rig.Logged("Not enough blocks in partition"));
    EXPECT_TRUE(rig.HoldsImage(1, 3, 2, 4));
    EXPECT_TRUE(rig.HoldsImage(1, 7, 7, 10));
  }
}

TEST(MultiPartition, SelectionFollowsEachSchemesRule) {
  std::vector<Range> all;
  for (uint32_t n = 0; n < 16; ++n) all.push_back({n, n, 1});
  // Moving the sixteenth partition to block 16 leaves block 15 in a gap, and its length of 2
  // selects 16 and 17 but none of its spares 18 to 20.
  all.back() = {16, 20, 2};
  const struct {
    uint32_t id;
    sim::Settings settings;
    const char* selection;  // after the user took out block 1
  } cases[] = {
      {0x1A, Sixteen(all), "#.#############.##......"},
      {0x69, Sixteen(all), "#.#############.##......"},
      {0x1A, Sixteen({}), "........................"},
      {0x74, Sixteen({{}, {20, 23, 4}, {}, {8, 9, 0}, {0, 5, 3}}), "###.................####"},
      {0x73, Counted({{10, 19, 8}, {}}, 528 * kPages), "...........########....."},
      {0x42, InPages({{9, 30, 5}, {40, 79, 8}}), "..##......##............"},
      {0x95, InPages({{9, 30, 5}, {40, 79, 8}}), "#.##....####........####"},
      {0x95, InPages({{0, 15, 8}, {16, 15, 0}}), "#...####################"},  // the second is empty
      {0x78, InPages({{0, 15, 999}, {40, 79, 8}}), "###.########........####"},
  };
  // Page values round outwards: start 9 gives block 2, and 5 pages fill two blocks, so 0x42
  // selects 2 and 3. 0x95 drops just the spares and keeps the user's choice in gaps, while 0x74
  // and 0x78 select block 1 again although the user took it out. The boot partition of 0x78 counts
  // as three blocks even with a length of 999.
  for (const auto& [id, settings, selection] : cases) {
    Rig rig(id, SmallPage8(24, kPages));
    rig.Set(settings).Deselect({{1, 1}}).Steps({Step::kErase});
    ASSERT_TRUE(rig.Passes()) << id;
    EXPECT_EQ(Selection(rig, 24), selection) << id;
  }
}

TEST(MultiPartition, RefusesWhatItCannotProgram) {
  const auto with = [](sim::Settings settings, const char* name, uint32_t value) {
    settings[name] = value;
    return settings;
  };
  // Most rows sit just past a limit. On 32 blocks of four pages, block 32 and page 128 are the
  // first outside; {0, 7, 9} asks for nine blocks out of eight; an offset of 528 * 6 words is one
  // and a half blocks; and {24, 31, 8} fits until its offset of one block moves the data up to
  // block 32. In {0, 11, 8}, {7, 20, 2} the second start hits data, not spares, so the order is
  // refused.
  const struct {
    uint32_t id;
    sim::Settings settings;
    const char* text;
    HOST_ERROR_E code = ERR_GENERAL;
  } cases[] = {
      {0x1A, Numbered("QMP", 1, kTwo), "Missing parameter: QMP Partition 3 Start"},
      {0x1A, Sixteen({{0, 32, 8}}), "Partition End Address exceeds device size."},
      {0x1A, Sixteen({{4, kUnused, 8}}), "assert failed: endPart<m_dev_blocks", ERR_CHECK_FAILED},
      {0x1A, Sixteen({{0, 7, 9}}), "Partition Length is invalid value."},
      {0x1A, Sixteen({kTwo[0], {}, kTwo[1]}), "without holes"},
      {0x1A, Sixteen({{0, 11, 8}, {7, 20, 2}}), "ascending order"},
      {0x74, Sixteen({{33, 7, 1}}), "Partition Start Address is invalid value."},
      {0x74, Sixteen({{0, 7, 9}}), "Partition Length is invalid value."},
      {0x74, Sixteen({{8, 7, 0}}), "Partition Length is invalid value."},
      {0x74, Sixteen({{8, kUnused, kUnused}}), "Partition Length is invalid value."},
      {0x73, Counted({}), "Image Error: Number of Partitions set to 0."},
      {0x73, with(Counted(kTwo), "QMP Max Partitions", 0x7FFFFFFF), "Too many partitions"},
      {0x73, Counted(kTwo, 528 * 6), "only supports data beginning at a block offset."},
      {0x73, Counted({{24, 31, 8}}, 528 * kPages), "beyond the device size"},
      {0x73, with(Counted(kTwo), "BB Mark position", 16), "outside the spare area"},
      {0x56, Sixteen(kTwo), "remapped to no block of this device"},
      {0x75, Sixteen(kTwo, "SMP"), "Missing parameter: SMP Partition 1 Fixed"},
      {0x42, InPages({{0, 128, 4}}), "Partition End Address exceeds device size."},
      {0x42, InPages({{40, 79, 8}, {0, 15, 4}}), "ascending order"},
      {0x42, InPages({{40, 39, 0}}), "Partition Start Address is invalid value."},
      {0x42, InPages({{0, 15, 17}}), "Partition Length is invalid value."},
      {0x42, with({}, "SMP Partition Number", 29), "exceeds 28"},
      {0x95, with({}, "SMP Partition Number", 17), "exceeds 16"},
      {0x95, InPages({{40, 39, 4}}), "Partition Length is invalid value."},
      {0x78, InPages({{40, 15, 4}}), "Partition Length is invalid value."},
      {0x78, InPages({}), "no boot partition"},
  };
  for (const auto& [id, settings, text, code] : cases) {
    EXPECT_TRUE(Rig(id, SmallPage8(32, kPages)).Set(settings).Raises(code, text)) << id;
  }
}

// Without gap flags, the blocks behind the only partition keep the user's selection, but no partition maps
// them.
TEST(MultiPartition, ASelectedBlockInNoPartitionIsLeftOutWhileErasedAndFailsTheSocketsOtherwise) {
  const auto job = [] {
    Rig rig(0x95, SmallPage8(32, kPages));
    // Pages 0 to 15 are blocks 0 to 3, with two blocks of data. The bad block sends image block 1
    // to block 2.
    rig.Set(InPages({{0, 15, 8}})).Bad(1, {1});
    return rig;
  };
  Rig erased = ErasedAsDeselected(job, {4, 31}, 1);
  EXPECT_TRUE(erased.HoldsImage(1, 2, 1));
  EXPECT_EQ(erased.ReadBack(1, 1), erased.ImagePage(1, 1));
  EXPECT_EQ(erased.ReadBack(4, 0), Erased(528));

  Rig with_data = job();
  // Block 5 is blanked with the rest and then filled again, so it alone holds data that no
  // partition can place. That must fail the sockets without bad blocks too.
  with_data.BlankImageBlocks({4, 31}).FillImageBlocks({5, 5});
  for (const uint32_t socket : {1, 2, 3, 4}) EXPECT_TRUE(FailsForNoRoom(with_data, socket, 5));
}

// Block 1 has just the marks, and must be found bad. The next blocks each have all spare bytes cleared but
// one mark's, and must pass as good.
TEST(MultiPartition, ABlockIsBadWhenAllOfItsSchemesMarksAreSet) {
  // On a 16-bit device the offset counts words and the mask picks the byte: offset 3 with mask 2
  // adds byte 7, the high byte of word 3, and offset 2 with mask 1 adds byte 4.
  const auto moved = [](uint32_t valid, uint32_t offset, uint32_t masks) {
    return sim::Settings{{"Special BB Mark Valid", valid},
                         {"Bad Block Marker Offset", offset},
                         {"Bad Block Mark Masks", masks}};
  };
  const sim::Device small8 = SmallPage8(8, kPages), small16 = SmallPage16(8, kPages);
  const sim::Device large8 = LargePage8(8, kPages), large16 = LargePage16(8, kPages);
  const struct {
    uint32_t id;
    sim::Device device;
    uint32_t mark_bytes;
    std::vector<uint32_t> offsets;  // on the device a word's low byte comes first
    sim::Settings settings = {};
  } cases[] = {
      {0x1A, small8, 1, {0, 5}, moved(0, 3, 2)},
      {0x1A, small8, 1, {0, 5}, moved(1, 15, 0)},
      {0x1A, small16, 1, {1, 7, 11}, moved(1, 3, 2)},
      {0x9F, large16, 1, {0, 4}, moved(1, 2, 1)},
      {0x42, large16, 2, {0}, moved(1, 40, 0)},
      {0x99, large8, 1, {0, 9}, moved(1, 9, 2)},
      {0x93, small16, 2, {0, 10}},
      {0x69, large8, 1, {0, 5}},
      {0x83, large16, 1, {10, 28, 30}},
      {0x83, small16, 1, {10}},
      {0x88, large8, 1, {0, 52, 53}},
      {0x88, large16, 2, {0, 52, 54}},
      {0x88, small8, 1, {5}},
      {0x74, small8, 1, {0, 5}},
      {0x74, large8, 1, {0}},
      {0x75, small8, 1, {0, 5}},
      {0x75, large8, 1, {0}},
      {0x81, large8, 1, {0, 53}},
      {0x81, small8, 1, {0}},
      {0x81, large16, 2, {0, 10}},
      {0x73, small8, 1, {5}},
      {0x73, large8, 1, {0, 63}, {{"BB Mark position", 63u}}},
      {0x73, large16, 2, {0, 6}, {{"BB Mark position", 6u}}},
  };
  for (const auto& [id, device, mark_bytes, offsets, settings] : cases) {
    Rig rig = Job(id, {{0, 7, 1}}, device);
    // With no steps the job ends after the scan for bad blocks, whose result is in the log. Byte
    // swapping is off so that the preset bytes and the offsets in the table use the same order.
    rig.Set(settings).ByteSwap(false).OnlySockets({1}).Steps({});
    const uint32_t spare = device.MainBytes();
    uint32_t block = 2;
    for (const uint32_t offset : offsets) {
      // Just the last byte of a two-byte mark is cleared, since one byte that is not FF must be
      // enough to set it. For offset 10 in a 16-bit spare area this is byte 11.
      rig.Preset(1, 1, 0, spare + offset + mark_bytes - 1, {0x00});
      // Here the spare area is zero except for one mark, so a scheme that is content with some of
      // its marks would add this block to the list.
      rig.Preset(1, block++, 0, spare,
                 Filled(device.PageBytes() - spare, 0).With(offset, Erased(mark_bytes)));
    }
    EXPECT_TRUE(rig.Logged("Skt1 bad blocks= < 1> 1,")) << id << testing::PrintToString(offsets);
  }
}

TEST(MultiPartition, RaisesWhenTheHostRefusesAMapOrTheMarkTable) {
  uint32_t refused_in_scheme = 0;
  for (uint32_t call = 1; call <= 12; ++call) {
    Rig rig = Job(0x1A, kTwo);
    rig.Steps({}).job().refuse_host_buffer = call;
    const auto& raised = rig.Run().raised();
    const auto raised_in = [&](const char* source) { return raised->file.find(source) != std::string::npos; };
    // The test for a raise must come first, because raised_in reads through it. Refusals that
    // surface elsewhere, or nowhere, do not count.
    if (!raised || !(raised_in("PartitionSkip") || raised_in("SpecialMarks"))) continue;
    EXPECT_TRUE(rig.Raises(ERR_GENERAL, "Not enough host memory"));
    ++refused_in_scheme;
  }
  EXPECT_EQ(refused_in_scheme, 5u);  // four maps and the table
}

TEST(MultiPartition, ASecondInitializeKeepsMapsAndMarkTable) {
  Rig rig = Job(0x1A, kTwo);
  sim::Programmer& programmer = rig.Start();
  EXPECT_TRUE(programmer.Call([&] {
    // The helper has already initialized the scheme once, with the job's first settings. It needs
    // the started programmer around it, as it takes its host interface from there.
    const auto scheme = InitializedScheme(32, kPages);
    scheme->BadBlocksReadNotify();
    programmer.job().settings["Special BB Mark Valid"] = 1;
    programmer.job().settings["Bad Block Marker Offset"] = 3;
    scheme->Initialize();
    // Offset 3 was named as a mark only after the first call, so a rebuilt table would no longer
    // say skip here.
    EXPECT_EQ(scheme->GetSpecialBBmark()[3], BBMARK_SKIP);
    EXPECT_EQ(scheme->BlockNumTranslate(14)[0], 14u);
  }));
}

TEST(MultiPartition, MlcLeavesBlankPagesUnprogrammed) {
  Rig rig = Job(0x99, {{0, 3, 2}});
  // The simulated failure of block 1, page 2 comes up only if that page is really programmed, so a
  // pass proves that the blank page was left out. The combined step below does program it, and
  // socket 1 fails.
  rig.BlankImagePage(1, 2).Socket(1).fail_program = {{1, 2}};
  EXPECT_TRUE(rig.Passes());
  EXPECT_TRUE(rig.Steps({Step::kProgramVerify}).FailsOnly({1}));
}

TEST(MultiPartition, NfcZeroesBadBlocks) {
  Rig rig = Job(0x81, {{0, 3, 2}});
  ASSERT_TRUE(rig.Bad(2, {20}).Passes());
  // Block 20 lies outside the partition 0 to 3, so the zeroing is not limited to blocks in use.
  EXPECT_EQ(rig.Page(2, 20, 1), Filled(528, 0));
}

TEST(MultiPartition, FtlPartitionReplacesBadBlocksFromItsBlankOnes) {
  Rig rig = Job(0x93, WithSeventh({12, 23, 8}));  // reserved: 20-22, and 13 by the user's choice
  rig.Deselect({{13, 13}}).Set("BB: max allowed", 6);
  // Replacements are taken in the order 13, 20, 21, 22, without the bad ones, and good blocks stay
  // in place. On socket 1, image 14 goes to 13 and 16 to 21, because 20 is bad, while 15 does not
  // move. Socket 4 has five bad blocks for these four and fails.
  rig.Bad(1, {2, 14, 16, 20}).Bad(2, {12, 14, 15, 21}).Bad(3, {13, 14, 15, 20}).Bad(4, {14, 15, 16, 17, 18});
  EXPECT_TRUE(rig.FailsOnly({4}));
  EXPECT_TRUE(rig.Logged("Not enough reserved blocks with FTL in partition 6 on DUT4 "));
  EXPECT_EQ(LinesWith(rig, "Not enough free blocks with FTL in partition 6 on DUT4 "), 1u);
  EXPECT_TRUE(rig.HoldsImage(1, 3, 2));
  EXPECT_TRUE(rig.HoldsImage(1, 13, 14));
  EXPECT_TRUE(rig.HoldsImage(1, 15, 15));
  EXPECT_TRUE(rig.HoldsImage(1, 21, 16));
  EXPECT_TRUE(rig.HoldsImage(1, 17, 17, 3));
  EXPECT_TRUE(rig.HoldsImage(2, 22, 15));
  EXPECT_TRUE(rig.HoldsImage(3, 21, 14, 2));
}

TEST(MultiPartition, FtlPartitionTakesNoBlockOfTheNextOne) {
  std::vector<Range> ranges = WithSeventh({12, 23, 4});
  ranges.push_back({17, 27, 2});
  Rig rig = Job(0x93, ranges);
  // Data fills 12 to 15, and only block 16 is free before the next partition starts at 17. One bad
  // block fits on socket 1; two on socket 2 would need 17, although the range formally runs to 23.
  rig.Bad(1, {13}).Bad(2, {13, 14}).Bad(3, {17});
  EXPECT_TRUE(rig.FailsOnly({2}));
  EXPECT_TRUE(rig.Logged("Not enough blocks in partition 6 on DUT2 "));
  EXPECT_TRUE(rig.HoldsImage(3, 18, 17, 2));
}

TEST(MultiPartition, DataOffsetCountsBusWordsAndMayExceedTheSpares) {
  Rig rig(0x73, SmallPage16(32, kPages));
  // A page has 264 words on this bus, so the offset is three blocks and physical block 10 gets
  // image block 13. That is more than the single spare of the first partition, which still absorbs
  // the bad block 10.
  rig.Set(Counted({{10, 19, 9}, {20, 25, 3}}, 3 * 264 * kPages)).Bad(1, {10});
  ASSERT_TRUE(rig.Passes());
  EXPECT_TRUE(rig.HoldsImage(2, 10, 13, 9));
  EXPECT_TRUE(rig.HoldsImage(1, 11, 13, 9));
  EXPECT_TRUE(rig.HoldsImage(1, 20, 23, 3));
}

TEST(MultiPartition, XorWindowSkipsInTheTargetsBlockOrder) {
  // Blocks of 128 KiB. Window block 31 ends a 4 MiB piece, and 32 lies in the piece below it.
  for (const auto& [blocks, piece] : {std::pair{1024u, 992u}, {2048u, 2016u}, {4096u, 4064u}}) {
    Rig rig = Job(0x56, {{30, 33, 2}}, LargePage8(blocks, 64));
    rig.SelectOnly({{30, 31}}).Steps({Step::kProgram});
    // With 1024 blocks, window blocks 30 to 33 are 1022, 1023, 960 and 961, in this order. Socket
    // 1 loses 1022, so image 30 goes to 1023 and 31 down to 960; its bad block 30 is outside the
    // window and counts for nothing. Socket 3 keeps just 1022.
    rig.Bad(1, {30, piece + 30})
        .Bad(2, {piece - 32, piece + 30})
        .Bad(3, {piece - 32, piece - 31, piece + 31});
    EXPECT_TRUE(rig.FailsOnly({3}));
    EXPECT_TRUE(rig.HoldsImage(4, piece + 30, 30, 2));
    EXPECT_TRUE(rig.HoldsImage(1, piece + 31, 30));
    EXPECT_TRUE(rig.HoldsImage(1, piece - 32, 31));
    EXPECT_TRUE(rig.HoldsImage(2, piece - 31, 31));
  }
}

TEST(MultiPartition, FixedPartitionsAndStartBlocksMustBeGood) {
  Rig rig = Job(0x75, {{0, 3, 4}, {4, 11, 6}, {12, 19, 6}});
  // Socket 1 has bad blocks in the fixed partition, and socket 2 in the start block of the third.
  // Socket 3 passes with block 5 bad, so a Fixed value of 2 does not forbid bad blocks as 1 does.
  rig.Set("SMP Partition 1 Fixed", 1).Set("SMP Partition 2 Fixed", 2).Bad(1, {1, 3}).Bad(2, {12}).Bad(3, {5});
  EXPECT_TRUE(rig.FailsOnly({1, 2}));
  EXPECT_EQ(LinesWith(rig, "Fixed Partition 0 has bad on DUT1 "), 2u);
  EXPECT_TRUE(rig.Logged("Partition Start Block 2 is bad on DUT2 "));
  EXPECT_FALSE(rig.Logged("Not enough blocks"));

  // Once a start block may be bad, partition 2 skips it like any other: image 12 to 17 go to 13 to
  // 18.
  EXPECT_TRUE(rig.Set("Fix Partition Start Block", 1).FailsOnly({1}));
  EXPECT_TRUE(rig.HoldsImage(2, 13, 12, 6));
}

TEST(MultiPartition, OmapBootPartitionHoldsCopiesOfImageBlock0) {
  Rig rig = Job(0x78, {{0, 3, 1}, {4, 31, 2}});
  // The boot partition needs three good blocks out of four. Socket 1 uses 0, 2 and 3; socket 2 has
  // only 0 and 2 left and fails.
  rig.Bad(1, {1}).Bad(2, {1, 3}).ChunkBlocks(1);
  EXPECT_TRUE(rig.FailsOnly({2}));
  EXPECT_TRUE(rig.Logged("Not enough blocks in partition 0 on DUT2 "));
  for (const uint32_t block : {0, 2, 3}) EXPECT_TRUE(rig.HoldsImage(1, block, 0));
  for (const uint32_t block : {0, 1, 2}) EXPECT_TRUE(rig.HoldsImage(4, block, 0));
  EXPECT_TRUE(rig.IsErased(4, 3));
  EXPECT_TRUE(rig.HoldsImage(4, 4, 4, 2));

  // Rounding puts the second partition's first block on the boot partition's spare.
  EXPECT_TRUE(rig.Set("SMP Partition 2 Start", 15).FailsOnly({1, 2}));
  // Page 15 lies in block 3. Socket 1 needs that block for its third copy, but socket 4 does not,
  // so there the second partition can start on it.
  EXPECT_TRUE(rig.HoldsImage(4, 3, 3, 2));
}

TEST(MultiPartition, OmapBootBlockIsErasedWhereTheHostDeliversNothing) {
  Rig rig(0x78, SmallPage8(8, 2));  // the host holds 16 pages, and the scheme asks for 32
  rig.Set(InPages({{0, 127, 32}}));
  const Data last_delivered = rig.ImagePage(7, 1);
  EXPECT_TRUE(rig.Start().Call([&] {
    void* stale = nullptr;
    Host().ImageBufBaseGet(&stale);
    // Old bytes in the host's buffer must not pass for image data. Page 15 is the last that the
    // host delivers; page 16 has to come back erased and not as these zeros.
    std::fill_n(static_cast<uint8_t*>(stale), 32 * 528, 0x00);
    const auto scheme = InitializedScheme(8, 32);
    ImagePageInfo no_chunk;
    EXPECT_TRUE(std::ranges::equal(scheme->PageDataGet(1, 15, no_chunk).dut[0], last_delivered));
    EXPECT_TRUE(std::ranges::equal(scheme->PageDataGet(1, 16, no_chunk).dut[0], Erased(528)));
  }));
}

}  // namespace
