// The skipping schemes that put a list, a table or a map on the device.
#include <algorithm>
#include <numeric>

#include "tests/support/KnownGoodJobs.h"

namespace {

using namespace std::string_view_literals;
using AlgorithmTypes::READ;

constexpr char kOffset[] = "device blocks offset";
constexpr char kBootBlocks[] = "BootCode SizeBlock";
constexpr char kVoceraLimit[] = "Max Bad Block Allowed in Handle Blocks";
constexpr char kCheckMarks[] = "Check BB Marker In DataFile";

sim::Device ForImageOf(uint32_t blocks, sim::Device device) {
  device.image_blocks = blocks;
  return device;
}

// `count` numbers from `first` on, as `Le16` or `Be16` stores them.
Data Counting(Data (*store)(std::initializer_list<uint32_t>), uint32_t first, uint32_t count) {
  Data data;
  for (const uint32_t number : RunOf(first, count)) data = std::move(data) + store({number});
  return data;
}

long LinesWith(Rig& rig, std::string_view text) {
  return std::ranges::count_if(rig.EventLog(),
                               [&](const std::string& line) { return line.starts_with(text); });
}

const KnownGoodJobs kJobs({
    {.id = 0x04},
    {.id = 0x05, .device = SmallPage16(32, 4)},
    {.id = 0x0A, .device = SmallPage8(504, 3), .settings = {{kBootBlocks, 20u}}},
    {.id = 0x0D, .device = SmallPage8(72, 2), .bad = {{1, {3, 56}}, {3, {5, 57, 58}}, {4, {60}}}},
    {.id = 0x16, .device = SmallPage8(24, 18), .select = {{0, 6}}},
    {.id = 0x27, .device = SmallPage8(24, 16), .select = {{0, 6}}},
    {.id = 0x29},
    {.id = 0x2D,
     .device = SmallPage8(4096, 2),
     .bad = {{1, {3, 17}}, {3, {5, 4094}}, {4, {4095}}},
     .select = {{0, 6}, {3999, 3999}},
     .prepare =
         [](Rig& rig) {
           rig.Steps({Step::kProgram, Step::kVerify});
         }},
    {.id = 0x2E, .device = SmallPage8(24, 12), .select = {{0, 6}}},
    {.id = 0x2F},
    {.id = 0x30, .device = SmallPage8(24, 32), .select = {{0, 5}}},
    {.id = 0x35, .settings = {{kOffset, 2u}}},
    {.id = 0x48, .device = LargePage16(32, 2)},
    {.id = 0x54, .device = LargePage8(32, 2), .bad = {{1, {3, 31}}, {3, {5, 6, 29}}, {4, {9}}}},
    {.id = 0x5A, .device = SmallPage8(24, 64), .settings = {{kVoceraLimit, 4u}}, .select = {{0, 0}, {5, 5}}},
    {.id = 0x65},
});

// Several limits follow from the formats tested below. The table of 0x0D takes 12 bytes and four
// for each block, so two pages of 512 hold 253 blocks and 254 are refused. 0x27 takes 12 bytes and
// four for each bad block, which ends at 125. 0x65 puts two-byte numbers on one page, 256 at most,
// and 0x2E four-byte numbers on two pages, again 256.
TEST(SkipTables, RefuseWhatDoesNotSuit) {
  const sim::Device small = SmallPage8(16, 2);
  const sim::Settings boot = {{kBootBlocks, 10u}};
  const struct {
    uint32_t id;
    sim::Device device;
    sim::Settings settings;
    const char* message;
  } cases[] = {
      {0x04, small, {{kOffset, 12u}}, "leaves no block for the image"},
      {0x48, small, {{kOffset, 0xFFFFFFFFu}}, "leaves no block for the image"},
      {0x0A, SmallPage8(504, 2), {}, "Missing parameter: BootCode SizeBlock"},
      {0x0A, SmallPage8(504, 2), {{kBootBlocks, 500u}}, "boot code size should smaller than 500"},
      {0x0A, ForImageOf(505, SmallPage8(504, 2)), boot, "Image blks exceed device blks"},
      {0x0A, LargePage16(16, 2), boot, "main area of 512 to 1000 bytes"},
      {0x0D, SmallPage8(254, 2), {}, "no room for the bad block table"},
      {0x0D, Nand(64, 2, 256, 8, 8), {}, "no room for a sector"},
      {0x0D, SmallPage8(57, 2), {}, "The bad block table needs more than 57 blocks"},
      {0x27, SmallPage8(200, 16, 126), {}, "no room for the bad block list"},
      {0x29, ForImageOf(17, small), {}, "Image blks exceed device blks"},
      {0x2D, SmallPage8(4095, 2), {}, "4096 blocks and 512 main words"},
      {0x2D, SmallPage16(4096, 2), {}, "4096 blocks and 512 main words"},
      {0x2E, SmallPage8(300, 12, 257), {}, "no room for the bad block table"},
      {0x2F, Nand(16, 2, 128, 8, 8), {}, "no room for the good block list"},
      {0x65, SmallPage8(300, 2, 257), {}, "Too many Bad Block Number locations needed!!"},
      {0x5A, small, {}, "leaves no block for the image"},
      {0x54, LargePage16(16, 2), {}, "8-bit device"},
      {0x54, small, {}, "no room for four sectors"},
      {0x54, LargePage8(7, 2), {}, "at least 4 blocks"},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(Rig(c.id, c.device).Set(c.settings).BlankImage().Raises(ERR_GENERAL, c.message))
        << "ID " << c.id;
  }
}

TEST(SkipTables, LaterDevicesGetNothingOfEarlierOnes) {
  constexpr uint32_t kIds[] = {0x04, 0x0D, 0x16, 0x27, 0x29, 0x2E, 0x2F, 0x30, 0x54, 0x5A, 0x65};
  for (const KnownGoodJob& row : KnownGoodJobs::All()) {
    if (std::ranges::count(kIds, row.id) == 0) continue;
    // Both rigs come from the same row. The later one first runs devices with other bad blocks,
    // block 0 among them, so anything kept from their lists would show up as a difference.
    Rig fresh = row.MakeRig(), later = row.MakeRig();
    ASSERT_TRUE(later.AfterOtherDevices({{1, {2, 4, 6}}, {2, {1, 2, 3, 4, 5}}, {4, {0}}}).Passes());
    EXPECT_TRUE(later.HoldsSameAs(fresh)) << "ID " << row.id;
  }
}

// ---- The list block ----

TEST(SkipListBlock, EveryPageOfTheFirstBlockListsTheBadOnes) {
  // The sv suffix keeps the zero bytes inside the text, where a plain char pointer would end.
  // Block 0 itself heads each list, so bad blocks 2 and 7 make three entries. 0x04 stores 32 times
  // the block number, 64 and 224, 0x05 twice the number, 4 and 14, and the other two the number
  // itself.
  const std::pair<uint32_t, Data> cases[] = {
      {0x04, Ascii("NAND\0"
                   "064M\0"
                   "MODE2"sv) +
                 Hex("FF 03 0000 4000 E000")},
      {0x05, Ascii("NAND\0"
                   "512M\0"
                   "MODE3"sv) +
                 Hex("FF 03 0000 0400 0E00")},
      {0x35, Ascii("NAND128MMODE4") + Hex("00 FFFF 03 0000 0200 0700")},
      {0x48, Ascii("NAND002GMODE5") + Hex("00 FFFF 0300 0000 0200 0700")},
  };
  for (const auto& [id, list] : cases) {
    Rig rig(id, SmallPage8(10, 32, 3));
    ASSERT_TRUE(rig.Bad(1, {2, 7}).Passes());
    EXPECT_EQ(rig.Page(1, 0, 0), list.PaddedTo(528));
    EXPECT_EQ(rig.Page(1, 0, 31), list.PaddedTo(528));
    EXPECT_EQ(rig.Bytes(2, 0, 0, 16, 3), Hex("01 0000"));
    EXPECT_TRUE(rig.HoldsImage(1, 1, 0));
    EXPECT_TRUE(rig.HoldsImage(1, 3, 1, 4));
    EXPECT_TRUE(rig.HoldsImage(1, 8, 5, 2));
  }
}

TEST(SkipListBlock, AnOffsetLeavesOneBlockMoreFreeAndWritesNoList) {
  Rig rig(0x04, SmallPage8(16, 2));
  ASSERT_TRUE(rig.Set(kOffset, 2).Bad(1, {1}).Passes());
  for (const uint32_t block : {0, 2, 3, 14}) EXPECT_TRUE(rig.IsErased(1, block));
  // The offset of two and one block more stay free: 0, 2 and 3. Bad block 1 does not count as one
  // of them, so the image begins in block 4.
  EXPECT_TRUE(rig.HoldsImage(1, 4, 0, 10));
}

TEST(SkipListBlock, FollowsAShortImageExceptInMode5) {
  for (const char* free_pages : {"Skip Free Pages", "Skip Last Free Space"}) {
    Rig mode4(0x35, ForImageOf(8, SmallPage8(16, 2)));
    ASSERT_TRUE(mode4.Set(free_pages, 1).Passes());
    EXPECT_EQ(mode4.Bytes(1, 0, 1, 0, 13), Ascii("NAND128MMODE4"));
    EXPECT_TRUE(mode4.HoldsImage(1, 1, 0, 8));
  }

  Rig mode5(0x48, ForImageOf(8, SmallPage8(16, 2)));
  ASSERT_TRUE(mode5.Deselect({{7, 7}}).ThenRead(1).Passes());
  EXPECT_TRUE(mode5.HoldsImage(1, 1, 0, 7));
  EXPECT_TRUE(mode5.IsErased(1, 8));
  EXPECT_EQ(mode5.ReadBack(7, 0).Part(0, 13), Ascii("NAND002GMODE5"));
}

TEST(SkipListBlock, ALongListEndsWithThePage) {
  Rig rig(0x48, SmallPage8(310, 2, 301));
  ASSERT_TRUE(rig.Set(kCheckMarks, 0).Bad(1, RunOf(5, 300)).Passes());
  // The count is 301, for the 300 bad blocks and block 0. From byte 16 on, two bytes of count and
  // two for block 0 leave room for 254 numbers up to byte 528, spare area included, and the last
  // 46 bad blocks are left out. The list thus runs over the bytes where marks are looked for,
  // hence the check turned off.
  EXPECT_EQ(rig.Page(1, 0, 1).Part(16), Hex("2D01 0000") + Counting(Le16, 5, 254));
}

// ---- The "IBT0" table ----

TEST(SkipLinuxFs, TheTableFlagsBadBlocksAndItsOwnTwo) {
  Rig rig(0x0D, SmallPage8(140, 3));
  // Image blocks 56 and 57 belong to the two table blocks, and the table is written over the
  // first. Socket 1 has block 56 bad, so they go to 57 and 58. Three or four bad blocks from 56
  // on, as on sockets 3 and 4, cost the socket.
  rig.Bad(1, {56}).Bad(2, {3, 124, 125, 139}).Bad(3, {56, 57, 58}).Bad(4, {56, 57, 58, 59});
  ASSERT_TRUE(rig.FailsOnly({3, 4}));
  EXPECT_TRUE(rig.Logged("Area for Map Table is bad, too many bad blocks on DUT2 "));

  const Data header = (Ascii("IBT0") + Le32({0, 1})).PaddedTo(512, 0);
  EXPECT_EQ(rig.Main(1, 57, 0), header.With(12 + 4 * 56, Hex("FF000000 0000FF00 000000FF")));
  EXPECT_EQ(rig.Page(1, 57, 2), Filled(512, 0) + Erased(16));
  EXPECT_TRUE(rig.HoldsImage(1, 58, 57, 79));

  // With as many bad blocks as allowed, the image still keeps off both table blocks.
  EXPECT_EQ(rig.Main(2, 56, 0),
            header.With(12 + 4 * 3, {0xFF}).With(12 + 4 * 56, Hex("0000FF00 000000FF")).With(508, {0xFF}));
  // Block n is flagged from byte 12 + 4n on. Block 124 is the last on page 0, at 508, and 125 the
  // first on page 1; 139 follows at 568, which is byte 56 of that page.
  EXPECT_EQ(rig.Main(2, 56, 1), Filled(512, 0).With(0, {0xFF}).With(4 * 14, {0xFF}));
  EXPECT_TRUE(rig.HoldsImage(2, 4, 3, 52));
  EXPECT_TRUE(rig.HoldsImage(2, 57, 57));
  EXPECT_TRUE(rig.HoldsImage(2, 58, 55));
  EXPECT_TRUE(rig.HoldsImage(2, 59, 58, 65));
  EXPECT_EQ(rig.Spare(1, 57, 0), Hex("AA 66 97").PaddedTo(16));
}

// ---- The boot table ----

TEST(SkipBootTable, NamesTheBlockOfEachBootBlock) {
  Rig rig(0x0A, SmallPage8(504, 3));
  rig.Set(kBootBlocks, 10).Bad(1, {3, 500, 501}).Deselect({{500, 500}});
  // Both blocks get a zero in spare byte 6. Block 1 has another in byte 7 and is bad; block 4 has
  // it in byte 5 and stays good, as the table expected for socket 2 shows.
  rig.Preset(2, 1, 0, 512 + 6, {0, 0}).Preset(2, 4, 0, 512 + 5, {0, 0}).ThenRead(1);
  ASSERT_TRUE(rig.Passes());
  EXPECT_EQ(rig.Main(1, 502, 0), Le16({0, 1, 2, 4, 5, 6, 7, 8, 9, 10}).PaddedTo(512));
  EXPECT_EQ(rig.Spare(1, 502, 0), Hex("59 55 6B 00 00 03").PaddedTo(16));
  EXPECT_EQ(rig.Page(1, 502, 1), Erased(528).With(512, Hex("00 00 03 00 00 03")));
  EXPECT_TRUE(rig.HoldsImagePage(1, {502, 2}, {500, 2}));
  EXPECT_TRUE(rig.HoldsImage(1, 4, 3, 7));
  EXPECT_TRUE(rig.IsErased(1, 11));
  EXPECT_EQ(rig.Bytes(2, 500, 0, 0, 8), Le16({0, 2, 3, 4}));
  EXPECT_EQ(rig.ReadBack(9, 0), rig.ImagePage(9, 0));
  EXPECT_EQ(rig.ReadBack(500, 0), Erased(528));

  // A page holds 256 two-byte numbers, so 258 boot blocks need a second one. Past bad block 3 the
  // numbers run one ahead, which puts 257 first on page 1, and bad block 258 makes the last one
  // 259.
  ASSERT_TRUE(rig.Set(kBootBlocks, 258).SelectOnly({{0, 0}}).Bad(1, {3, 258}).Passes());
  EXPECT_EQ(rig.Spare(1, 500, 0), Hex("99 6A A7 03 C0 FF").PaddedTo(16));
  EXPECT_EQ(rig.Page(1, 500, 1), Le16({257, 259}).PaddedTo(528).With(512, Hex("59 55 5B 00 00 03")));
}

TEST(SkipBootTable, NeedsAReserveAndAGoodBlockForTheTable) {
  Rig rig(0x0A, SmallPage8(502, 2));
  rig.Set(kBootBlocks, 498).SelectOnly({{0, 0}}).Bad(1, {500, 501}).Bad(2, {7});
  ASSERT_TRUE(rig.FailsOnly({1}));
  EXPECT_EQ(LinesWith(rig, "Reserved block array too small, too many bad blocks, need:2 blocks on DUT4 "),
            498);
  // Without a good block from 500 on, the table is lost on that socket alone.
  ASSERT_TRUE(rig.Set(kBootBlocks, 10).FailsOnly({1}));
  EXPECT_TRUE(rig.Fails(1, READ));
  EXPECT_TRUE(rig.Logged("No room for image block 500 on Skt1"));
  EXPECT_EQ(rig.Main(2, 500, 0), Le16({0, 1, 2, 3, 4, 5, 6, 8, 9, 10}).PaddedTo(512));

  Rig small(0x0A, SmallPage8(500, 2));
  EXPECT_TRUE(small.Set(kBootBlocks, 10).Steps({Step::kProgram}).Raises(ERR_BLOCK_MAP, "no block 500"));
}

// ---- Block maps ----

TEST(SkipZar, RepeatsTheMapFromPage16) {
  // 519 blocks less four allowed bad ones give 515 positions. The first 256 numbers fill 512
  // bytes, and the 16 bytes of padding use up eight positions but no block number: 258 follows
  // 257. With 248 more numbers that makes 512, so three positions are left over.
  Rig rig(0x16, LargePage16(519, 18));
  ASSERT_TRUE(
      rig.Bad(1, {5, 6}).SelectOnly({{0, 0}, {5, 5}}).Steps({Step::kProgram, Step::kVerify}).Passes());
  // The 515 positions end inside the second pad.
  const Data map = Counting(Le16, 0, 5) + Counting(Le16, 7, 251) + Erased(16) + Counting(Le16, 258, 248);
  EXPECT_TRUE(rig.HoldsImagePage(1, {0, 15}, {0, 15}));
  EXPECT_EQ(rig.Page(1, 0, 16), map.PaddedTo(2112));
  EXPECT_EQ(rig.Page(1, 0, 17), map.PaddedTo(2112));
  EXPECT_TRUE(rig.HoldsImage(1, 7, 5));

  Rig shorter(0x16, SmallPage8(8, 17));
  EXPECT_EQ(shorter.Page(1, 0, 16), Le16({0, 1, 2, 3}).PaddedTo(528));
}

TEST(SkipRazuri2, MapsTheImageIntoItsOwnNumberOfBlocks) {
  Rig rig(0x29, ForImageOf(300, SmallPage8(310, 3)));
  rig.Bad(1, {10, 200, 305}).SelectOnly({{290, 299}}).Steps({Step::kProgram, Step::kVerify}).ThenRead(1);
  // The image is 300 blocks long, and the map names the good blocks below 300. Bad blocks 10 and
  // 200 leave 298, so image blocks 298 and 299 are dropped, on socket 2 as well. Bad block 305
  // lies outside and costs nothing.
  ASSERT_TRUE(rig.Passes());
  EXPECT_EQ(rig.Page(1, 0, 0),
            Counting(Le16, 0, 10) + Counting(Le16, 11, 189) + Counting(Le16, 201, 57) + Erased(16));
  EXPECT_EQ(rig.Page(1, 0, 1), Counting(Le16, 258, 42).PaddedTo(528));
  EXPECT_TRUE(rig.HoldsImagePage(1, {0, 2}, {0, 2}));
  EXPECT_TRUE(rig.HoldsImage(1, 299, 297));
  EXPECT_TRUE(rig.IsErased(1, 300));
  EXPECT_TRUE(rig.IsErased(2, 298));
  EXPECT_EQ(rig.ReadBack(297, 0), rig.ImagePage(297, 0));
  EXPECT_EQ(rig.ReadBack(298, 0), Erased(528));

  Rig wide(0x29, SmallPage16(130, 3));
  ASSERT_TRUE(wide.SelectOnly({{0, 0}}).Passes());
  EXPECT_EQ(wide.Page(1, 0, 1), Le16({128, 129}).PaddedTo(528));
}

TEST(SkipRazuri2, OnlySocketsThatPassCostTheOthersBlocks) {
  Rig rig(0x29, SmallPage8(40, 2, 30));
  // Socket 3 passes and costs the others one block, so 39 is left out. Sockets 1 and 2 fail and
  // count for nothing; with the three bad blocks of socket 2 counted, block 38 would be missing
  // too. The messages number from the other end: socket 1 is skt 3, and socket 2 is DUT3.
  rig.Bad(1, RunOf(1, 21)).Bad(2, {0, 1, 2}).Bad(3, {5}).Deselect({{37, 37}});
  ASSERT_TRUE(rig.AfterOtherDevices({{4, RunOf(1, 20)}}).FailsOnly({1, 2}));
  EXPECT_EQ(LinesWith(rig, "translated error"), 1);
  EXPECT_TRUE(rig.Logged("translated error blk = 39, skt = 3 "));
  EXPECT_TRUE(rig.Logged("Blocks for map table are bad on DUT3"));
  EXPECT_TRUE(rig.HoldsImage(4, 1, 1, 36));
  EXPECT_TRUE(rig.IsErased(4, 37));
  EXPECT_TRUE(rig.HoldsImage(4, 38, 38));
  EXPECT_TRUE(rig.IsErased(4, 39));

  EXPECT_TRUE(rig.Bad(2, {}).StopOnFailure().Raises(ERR_BLOCK_MAP, "too many bad block"));
}

TEST(SkipBmt, EachGoodTableBlockHoldsTheMap) {
  Rig rig(0x2D, SmallPage8(4096, 17));
  rig.Bad(1, {3, 300}).Bad(2, {4094}).SelectOnly({{3999, 4000}}).FillImageBlocks({4094, 4095});
  ASSERT_TRUE(rig.Steps({Step::kBlankCheck, Step::kProgram, Step::kVerify}).Passes());
  for (const uint32_t table : {4094, 4095}) {
    // The map has 4000 entries: 250 after the 12 bytes at the start of page 0 and 256 on each full
    // page after it. Page 15 thus begins with entry 3834, which is block 3836 because blocks 3 and
    // 300 are bad, and ends after 166 entries. The number 4002 is one more than the last block
    // named, 4001.
    EXPECT_EQ(rig.Main(1, table, 0), Ascii("odd-i P10\0"sv) + Be16({4002, 0, 1, 2}) + Counting(Be16, 4, 247));
    EXPECT_EQ(rig.Spare(1, table, 0), Hex("69 5A 57 6A 00 FF 69 57").PaddedTo(16));
    EXPECT_EQ(rig.Main(1, table, 1), Counting(Be16, 251, 49) + Counting(Be16, 301, 207));
    EXPECT_EQ(rig.Main(1, table, 15), Counting(Be16, 3836, 166).PaddedTo(512));
    EXPECT_EQ(rig.Spare(1, table, 15), Hex("FF FF FF 9A 00 FF 59 AB").PaddedTo(16));
    EXPECT_TRUE(rig.HoldsImagePage(1, {table, 16}, {table, 16}));
  }
  EXPECT_TRUE(rig.HoldsImage(1, 4001, 3999));
  EXPECT_TRUE(rig.IsErased(1, 4093));
  EXPECT_TRUE(rig.IsUntouchedBad(2, 4094));
  EXPECT_EQ(rig.Bytes(2, 4095, 1, 0, 4), Hex("00FA 00FB"));
}

TEST(SkipBmt, NeedsRoomForTheImageAndForOneTable) {
  const auto job = [](BlockRange selected) {
    Rig rig(0x2D, SmallPage8(4097, 2, 100));
    // 94 bad blocks put image block 3999 in 4093, the last block before the two table blocks. One
    // more, on socket 2, pushes it onto a table block and fails the socket. Socket 3 has room for
    // the image, but neither of its table blocks is good.
    rig.Bad(1, RunOf(10, 94)).Bad(2, RunOf(10, 95)).Bad(3, {4094, 4095}).SelectOnly({{3999, 4095}, selected});
    rig.Steps({Step::kProgram, Step::kVerify});
    return rig;
  };
  Rig rig = job({4096, 4096});
  EXPECT_TRUE(rig.Raises(ERR_BLOCK_MAP, "data beyond block 4095"));
  ASSERT_TRUE(rig.BlankImageBlocks({4096, 4096}).FailsOnly({2, 3}));
  EXPECT_TRUE(rig.Logged("translated error blk = 3999, skt = 2 "));
  EXPECT_TRUE(rig.Logged("Blocks for map table are bad on DUT2"));
  EXPECT_TRUE(rig.HoldsImage(1, 4093, 3999));

  // Erased, the block beyond the tables is left out as if deselected.
  Rig deselected = job({4095, 4095});
  ASSERT_TRUE(deselected.BlankImageBlocks({4096, 4096}).FailsOnly({2, 3}));
  EXPECT_TRUE(rig.HoldsSameAs(deselected));
}

// ---- Lists in block 0 ----

// Programs and verifies block 0 alone, with these bad blocks in socket 1.
Rig FirstBlock(uint32_t id, sim::Device device, std::vector<uint32_t> bad) {
  Rig rig(id, device);
  rig.Bad(1, bad).SelectOnly({{0, 0}}).Steps({Step::kProgram, Step::kVerify});
  EXPECT_TRUE(rig.Passes());
  return rig;
}

TEST(SkipZedoVuz, TheListHasItsCrcBesideTheMark) {
  const Data list = Hex("CEFAADBA 02000000 07000000 2C010000 AFDEFECA");
  Rig small = FirstBlock(0x27, SmallPage8(304, 17), {7, 300});
  EXPECT_EQ(small.Page(1, 0, 15), list.PaddedTo(528).With(512, Hex("A2 61 64 AC")));
  EXPECT_TRUE(small.HoldsImagePage(1, {0, 16}, {0, 16}));
  for (const sim::Device& device : {LargePage8(304, 16), LargePage16(304, 16)}) {
    EXPECT_EQ(FirstBlock(0x27, device, {7, 300}).Page(1, 0, 15),
              list.PaddedTo(2112).With(2049, Hex("15 DC A9 1B")));
  }
  Rig full = FirstBlock(0x27, SmallPage8(130, 16, 125), RunOf(4, 125));
  // 125 bad blocks are the most that fit: eight bytes in front, 500 for the numbers and four at
  // the end make 512. The last number, at 504, is block 128.
  EXPECT_EQ(full.Bytes(1, 0, 15, 504, 12), Hex("80000000 AFDEFECA 85969C2A"));
}

TEST(SkipZedoVuz, TheThirdAndFourthEarlyBadBlockAreReported) {
  Rig rig(0x27, SmallPage8(16, 2));
  // Socket 4 has four bad blocks in 0 to 3 and gets a line for the third and the fourth. Socket 3
  // has three there and gets one line; socket 2 has two and passes. These lines number downwards,
  // with socket 4 as Skt0 and socket 3 as Skt1.
  ASSERT_TRUE(rig.Bad(4, {0, 1, 2, 3}).Bad(3, {1, 2, 3, 4}).Bad(2, {2, 3, 4}).FailsOnly({3, 4}));
  EXPECT_EQ(LinesWith(rig, "Too many early bad blocks on Skt0"), 2);
  EXPECT_EQ(LinesWith(rig, "Too many early bad blocks on Skt1"), 1);
}

TEST(SkipVave, ListsTheBadBlocksWithinReachInTheHostsByteOrder) {
  Rig rig = FirstBlock(0x2E, ForImageOf(20, SmallPage8(32, 12)), {3, 22, 23});
  EXPECT_EQ(rig.Page(1, 0, 9), Be32({3, 22}).PaddedTo(528));
  EXPECT_TRUE(rig.IsPageErased(1, 0, 10));
  EXPECT_TRUE(rig.HoldsImagePage(1, {0, 11}, {0, 11}));
  EXPECT_EQ(rig.ByteSwap(false).Page(1, 0, 9), Le32({3, 22}).PaddedTo(528));

  Rig wide = FirstBlock(0x2E, SmallPage16(140, 11, 130), RunOf(1, 130));
  EXPECT_EQ(wide.Page(1, 0, 9).Part(508), Be32({128}) + Erased(16));
  EXPECT_EQ(wide.Page(1, 0, 10), Be32({129, 130}).PaddedTo(528));
}

TEST(SkipVave, CountsTheFileAsMainAreas) {
  Rig rig(0x2E, SmallPage8(16, 2));
  EXPECT_EQ(rig.ImageFileBytes(2048).Chip(1).history().programmed.size(), 2 * 2u);
  // A block has two pages of 512 main bytes, 1024 in all, so one byte more than 2048 takes a third
  // block. With the spare bytes counted, 1056 a block, two would still do.
  EXPECT_EQ(rig.ImageFileBytes(2049).Chip(1).history().programmed.size(), 3 * 2u);
  EXPECT_EQ(rig.ImageFileBytes(0).Chip(1).history().programmed.size(), 12 * 2u);
}

TEST(SkipEprog, ListsTheGoodBlocksUpTo255) {
  Rig rig = FirstBlock(0x2F, SmallPage16(260, 2), {3, 4});
  Data all(std::vector<uint8_t>(255));
  std::iota(all.begin(), all.end(), 1);
  EXPECT_EQ(rig.Page(1, 0, 0), (Hex("01 02") + all.Part(4)).PaddedTo(528));
  EXPECT_TRUE(rig.HoldsImagePage(1, {0, 1}, {0, 1}));
  rig.Bad(1, {255}).Bad(2, {254, 255, 256});
  // Numbers take one byte each. With 255 bad the next good block is 256, whose low byte is 00, and
  // with 254 to 256 bad it is 257, which gives 01. The list ends there.
  EXPECT_EQ(rig.Page(1, 0, 0), (all.Part(0, 254) + Hex("00")).PaddedTo(528));
  EXPECT_EQ(rig.Page(2, 0, 0), (all.Part(0, 253) + Hex("01")).PaddedTo(528));
}

TEST(SkipXblks, CountsAllBadBlocksAndListsForty) {
  Rig rig = FirstBlock(0x30, SmallPage16(264, 32, 41), {5, 260});
  // The 88 bytes are five letters and a zero, a count of two bytes and room for 40 numbers of two
  // bytes. With 41 bad blocks the count still says 41.
  const Data table = (Ascii("XBLKS") + Hex("00 0200 0500 0401")).PaddedTo(88, 0);
  EXPECT_EQ(rig.Page(1, 0, 31), (table + Hex("B8 D9")).PaddedTo(528));
  EXPECT_EQ(rig.Bad(1, RunOf(10, 41)).Page(1, 0, 31).Part(6),
            (Le16({41}) + Counting(Le16, 10, 40) + Hex("89 0C")).PaddedTo(522));
}

TEST(SkipBbList, PatchesTheHeaderOfTheCurrentImage) {
  Rig rig = FirstBlock(0x65, SmallPage8(304, 3), {7, 300});
  EXPECT_EQ(rig.Page(1, 0, 0), rig.ImagePage(0, 0).With(41, {2}));
  EXPECT_EQ(rig.Page(1, 0, 1), Hex("0007 012C").PaddedTo(528));
  EXPECT_EQ(rig.Page(2, 0, 0), rig.ImagePage(0, 0).With(41, {0}));
  EXPECT_TRUE(rig.HoldsImagePage(1, {0, 2}, {0, 2}));

  sim::Programmer& programmer = rig.Start();
  // The steps are driven by hand so that the image can change between them. One flipped bit after
  // programming makes verify fail, so verify goes by the image as it is at that moment and not by
  // a copy kept since programming.
  ASSERT_TRUE(programmer.Initialize() && programmer.PowerUp() && programmer.Do(Step::kProgram));
  programmer.host().image()[100] ^= 1;
  EXPECT_FALSE(programmer.Do(Step::kVerify));
  programmer.PowerDown();
}

TEST(SkipVocera, PatchesSixteenEntriesIntoPage63) {
  Rig rig = FirstBlock(0x5A, SmallPage16(520, 64, 20), {9, 513});
  rig.FillImageSpares({0, 0}).Bad(2, RunOf(1, 16)).Bad(3, RunOf(1, 17));
  ASSERT_TRUE(rig.FailsOnly({3}));
  EXPECT_TRUE(rig.Fails(3, READ));
  EXPECT_TRUE(rig.Logged("Found too many bad blocks, on skt 3, max allowed is 16 "));
  // The 16 entries of two bytes end with the main area of page 63: 480 + 32 = 512. Unused ones
  // stay erased. Socket 2 fills all 16, and socket 3 has 17 and fails, though the device allows
  // 20.
  EXPECT_EQ(rig.Page(1, 0, 63), rig.ImagePage(0, 63).With(480, Hex("0009 0201").PaddedTo(32)));
  EXPECT_EQ(rig.Page(2, 0, 63), rig.ImagePage(0, 63).With(480, Counting(Be16, 1, 16)));
}

TEST(SkipVocera, ItsLimitDecidesHowMuchIsProgrammed) {
  Rig rig(0x5A, SmallPage8(16, 2));
  ASSERT_TRUE(rig.Set(kVoceraLimit, 1).Bad(1, {4, 5}).FailsOnly({1}));
  EXPECT_TRUE(rig.HoldsImage(2, 0, 0, 15));
  EXPECT_TRUE(rig.IsErased(2, 15));
}

// ---- Descriptors at the device's end ----

constexpr uint32_t kFieldAt[] = {104, 152, 200, 248, 296, 344, 392, 440,
                                 488, 552, 600, 648, 696, 744, 792, 840};

// The last sector is erased, since it holds the marks.
Data Descriptor(uint32_t first_block, uint32_t count, const std::vector<uint32_t>& fields) {
  Data page = Filled(3 * 528, 0).PaddedTo(2112).With(52, Le32({first_block})).With(68, Le32({count}));
  for (size_t i = 0; i < fields.size(); ++i) page = page.With(kFieldAt[i], Le32({fields[i]}));
  return page.With(2 * 528, {1});
}

TEST(SkipDps, TheLastBlocksGoToTheEndWithTheirDescriptorsMoved) {
  Rig rig(0x54, LargePage8(1024, 2, 24));
  // The image has 1000 blocks, and its last four, 996 to 999, go to the last four good blocks:
  // 1018, 1019, 1020 and 1022. Image block 995 just skips 5 and 9 and lands in 997.
  rig.Bad(1, {5, 9, 1021, 1023}).SelectOnly({{995, 999}}).Steps({Step::kProgram, Step::kVerify});
  rig.PatchImage(999, 0, 0, Descriptor(5, 77, {3, 8, 20, 20}).With(840, Le32({1021})));
  rig.PatchImage(996, 0, 0, Descriptor(4, 0, RunOf(10, 15)).With(840, Le32({1023})));
  ASSERT_TRUE(rig.Passes());

  // Block numbers in the descriptor follow the blocks. With 5 and 9 bad, 5 becomes 6, 8 becomes 10
  // and 20 becomes 22; the second 20 does not rise and stays. The last field names a block at the
  // end: 1021, the second of 1020 to 1023, becomes 1019, the second of the four good blocks used
  // there.
  const Data moved = Descriptor(6, 4, {3, 10, 22, 20}).With(840, Le32({1019}));
  EXPECT_EQ(rig.Page(1, 1022, 0),
            moved.With(518, Hex("C3 CF F0")).With(1046, Hex("5A 69 A5")).With(1574, Hex("AA AA AA")));
  // Of fields that rise all the way, the one before the last stays.
  const Data rising = Descriptor(4, 4, RunOf(12, 14)).With(792, Le32({24})).With(840, Le32({1022}));
  EXPECT_EQ(rig.Bytes(1, 1018, 0, 0, 518), rising.Part(0, 518));
  EXPECT_EQ(rig.Bytes(1, 1018, 0, 528, 518), rising.Part(528, 518));

  EXPECT_TRUE(rig.HoldsImage(1, 997, 995));
  EXPECT_TRUE(rig.HoldsImagePage(1, {1019, 1}, {997, 1}));
  EXPECT_TRUE(rig.HoldsImagePage(1, {1020, 1}, {998, 1}));
}

TEST(SkipDps, NeedsBothMarksAndReadsNoDescriptorBlock) {
  Rig rig(0x54, LargePage8(12, 2));
  // Block 1 has zeros in spare bytes 0 and 53 and is bad; block 2 has the first alone and stays
  // good. Of the eight image blocks the last four, from 4 on, go to the device's end, and block 4
  // reads back erased.
  rig.Preset(1, 1, 0, 2048, {0}).Preset(1, 1, 0, 2048 + 53, {0}).Preset(1, 2, 0, 2048, {0}).ThenRead(1);
  ASSERT_TRUE(rig.Passes());
  EXPECT_TRUE(rig.HoldsImage(1, 2, 1, 3));
  EXPECT_EQ(rig.ReadBack(3, 1), rig.ImagePage(3, 1));
  EXPECT_EQ(rig.ReadBack(4, 1), Erased(2112));
}

}  // namespace
