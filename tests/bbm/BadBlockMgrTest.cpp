// The base of all schemes: registry, settings, bad-block lists and their reports, and page data.
#include "bbm/BadBlockMgr.h"

#include "tests/algorithm/CoreRig.h"

namespace {

using testing::FieldsAre;

// Shows what schemes use of their base.
struct Open : BBMgr_Skip {
  // The 0 is the mark offset. The using lines below make these members of the base callable from
  // the tests, and let a test change the limit after construction.
  explicit Open(const BB_SCHEME_PARAMS& params) : BBMgr_Skip(params, 0) {}
  using BadBlockMgr::AddToBadBlocks;
  using BadBlockMgr::BadBlocks;
  using BadBlockMgr::m_max_bad_blocks;
  using BadBlockMgr::UserDataSizeCheck;
};

// A host for schemes that the test builds itself: 1024 blocks of 64 pages of 2112 bytes, unless changed.
class BadBlockMgrBase : public testing::Test {
 protected:
  // The order of these members matters: params takes the address of the programmer's host, and the
  // programmer comes from the rig. Page and spare size are in 16-bit words, so (1024 + 32) * 2
  // gives the 2112 bytes.
  Rig rig{kSkipId, Tiny()};
  sim::Programmer& programmer = rig.Start();
  BadBlockMgr::BB_SCHEME_PARAMS params = {1024, 1024, 64, 20, 1024, 32, &programmer.host(), 16};
};

// ---- The registry ----

TEST(BadBlockMgrRegistry, AMissingOrUnknownIdIsRefused) {
  Rig rig(0x32, Tiny());
  EXPECT_TRUE(rig.Raises(ERR_GENERAL, "Unsupported Bad block handling type ID=0x32"));
  EXPECT_EQ(rig.Run().raised()->file, "..\\BadBlockMgr.cpp");
  EXPECT_TRUE(
      rig.Printed("Registered Bad Blocking schemes are:\n"
                  "    None                          \tID=0x 0  FileName=..\\BBMgr_None.cpp   \n"
                  "    Skip Bad Blocks               \tID=0x 1  FileName=..\\BBMgr_Skip.cpp   \n"));
  EXPECT_TRUE(rig.Printed("ID=0xB5  FileName=..\\BBMgr_Skip_Atmel_Largepage.cpp\n"));
  // A missing ID is an error of its own and is not taken as 0, which is the ID of a registered
  // scheme.
  EXPECT_TRUE(
      rig.Unset("Bad block handling type").Raises(ERR_GENERAL, "Missing parameter: Bad block handling type"));
}

template <BadBlockMgr::BB_SUPPORT_QUERY_E kRefused>
bool Refusing(BadBlockMgr::BB_SUPPORT_QUERY_E query, void** out) {
  // Just the one kind of query is refused; the others go on to a working entry, so each test of a
  // refusal reaches exactly that query.
  return query != kRefused && EntryOf<BBMgr_Skip>(query, out);
}

TEST_F(BadBlockMgrBase, TheFirstEntryWithTheIdIsAskedAndMayRefuse) {
  programmer.job().settings["Layout"] = 0xF0;
  const auto construct_with = [&](BadBlockMgr::QueryFunction first) {
    BadBlockMgr::ClearBBSchemes();
    // Both entries answer to the same ID and differ in their mark offset, 1 or 2, so the offset of
    // the constructed scheme tells which entry was used. The registry is shared by all schemes,
    // hence the clearing first.
    BadBlockMgr::AddBBScheme(first);
    BadBlockMgr::AddBBScheme(EntryOf<BBMgr_Skip, 2>);
    uint32_t mark = 0;
    const std::string raised = RaisedBy([&] {
      mark = PoolPtr<BadBlockMgr>(BadBlockMgr::Construct(&params, "Layout"))->GetBadBlockMarkOffset();
    });
    return raised.empty() ? std::to_string(mark) : raised;
  };
  EXPECT_EQ(construct_with(EntryOf<BBMgr_Skip, 1>), "1");
  // An entry that refuses to give its ID is passed over and the second one is used. Once the ID
  // has matched, a refused name or constructor raises, and the second entry is not tried.
  EXPECT_EQ(construct_with(Refusing<BadBlockMgr::BB_QUERY_UNIQUE_ID>), "2");
  EXPECT_EQ(construct_with(Refusing<BadBlockMgr::BB_QUERY_NAME>), "553 Error querying BadBlocking Scheme");
  EXPECT_EQ(construct_with(Refusing<BadBlockMgr::BB_QUERY_CONSTRUCTOR>),
            "553 Error constructing BadBlocking Scheme");
  EXPECT_EQ(BadBlockMgr::GetAllBBSchemes(), 2);
  EXPECT_TRUE(rig.Printed("are:\nError querying BadBlocking Scheme\n    Test "));

  // Two entries are there already, so this fills the registry up to its 256 places. A null entry
  // is accepted and counted when added; it is the listing further down that trips over it.
  for (int count = 3; count <= 256; ++count) ASSERT_EQ(BadBlockMgr::AddBBScheme(nullptr), count);
  EXPECT_EQ(BadBlockMgr::AddBBScheme(nullptr), -1);
  EXPECT_TRUE(rig.Printed("BadBlockMgr::AddBBScheme Over range while iNumBBQEntries = #256\n"));
  EXPECT_EQ(RaisedBy(BadBlockMgr::GetAllBBSchemes), "32 assert failed: fpQuery!=NULL");
}

// ---- Settings ----

TEST(BadBlockMgrSettings, TheRequiredGoodAreaMustLieOnTheDevice) {
  const struct {
    uint32_t start, size;
    bool fits;
  } kCases[] = {{8, 4, true}, {8, 5, false}, {0xFFFFFFFF, 2, false}, {2, 0xFFFFFFFF, false}};
  // An area may end exactly at the last block: 8 + 4 = 12 fits, 8 + 5 does not. The two large
  // cases would wrap to 1 if start and size were added in 32 bits, and so pass for small.
  for (const auto& [start, size, fits] : kCases) {
    Rig rig(kSkipId, Tiny());
    rig.Set("Required good block area: Start block", start)
        .Set("Required good block area: Number of blocks", size);
    EXPECT_TRUE(fits ? rig.Passes() : rig.Raises(ERR_GENERAL, "NeededGoodBlock area exceeds device size."));
  }
}

TEST(BadBlockMgrSettings, SpareAreaIsOnlyEchoed) {
  // The index is the value of the setting. The last entry, at 6, is the word for a value that has
  // no meaning of its own; it is logged like the others and does not raise.
  const char* const kWords[] = {"unused",           "enabled",   "ecc",          "ecc linux",
                                "update ecc field", "ecc imx31", "unkonw option"};
  for (uint32_t value = 0; value < std::size(kWords); ++value) {
    Rig rig(kSkipId, Tiny());
    rig.Set("Spare area", value).FillImageSpares({0, 0}).SelectOnly({{0, 0}});
    EXPECT_THAT(rig.EventLog(), testing::Contains(std::string("Spare Area settings = ") + kWords[value]));
    EXPECT_TRUE(rig.HoldsImage(1, 0, 0));
  }
}

TEST_F(BadBlockMgrBase, AMissingSettingIsRaisedAtItsReader) {
  // The file in the error is this test's own, because the reader reports the place it was called
  // from and not its own.
  EXPECT_THAT([] { BadBlockMgr::SFValueGetPrivate("Size"); },
              testing::Throws<sim::Raised>(
                  FieldsAre(ERR_GENERAL, "..\\BadBlockMgrTest.cpp", testing::_, "Missing parameter: Size")));
}

TEST_F(BadBlockMgrBase, ImageSizeAgainstCapacityAndDieWindow) {
  constexpr uint32_t kImage = 12 * 4 * 528;
  // The image window starts at 100 and the device window at 7, so the check can come out right
  // only if it compares lengths and not positions.
  const auto check = [&](uint32_t whole, uint32_t die_image, uint32_t die_space, uint32_t max_bytes) {
    params.whole_avail_size = whole;
    params.die_image_start = 100;
    params.die_image_end = 100 + die_image;
    params.die_avail_start = 7;
    params.die_avail_end = 7 + die_space;
    return RaisedBy([&] { EXPECT_EQ(Open(params).UserDataSizeCheck(max_bytes), kImage); });
  };
  // A whole size of 0 turns off the checks for the die: 9 bytes of image against 1 byte of space
  // would fail otherwise. The scheme's own maximum still counts, as the next case shows.
  EXPECT_EQ(check(0, 9, 1, kImage), "");
  EXPECT_EQ(check(0, 0, 0, kImage - 1),
            "41 User data image size exceeds maximum available size (25344 bytes provided, 25343 bytes max)");
  EXPECT_EQ(check(kImage, 50, 50, 50), "");
  // The checks run in a fixed order. This case breaks all three limits and gets the message for
  // the whole size; the next one breaks two and gets the one for the die. Equal sizes pass, as the
  // case before this one shows.
  EXPECT_EQ(check(kImage - 1, 51, 50, 49),
            "41 Whole user data image size exceeds whole maximum available size on the devic "
            "(25344 bytes provided, 25343 bytes max)");
  EXPECT_EQ(check(kImage, 51, 50, 49),
            "41 User data image size for the Die exceeds maximum available size on the Die "
            "(51 bytes provided, 50 bytes max)");
  // The last check compares the space on the die with the scheme's maximum, not the image: the
  // image is 1 byte here, yet 50 against 49 raises.
  EXPECT_EQ(check(kImage, 1, 50, 49),
            "41 User data image size exceeds maximum available size on the Die for the requirement of the "
            "BadBlockScheme (50 bytes provided, 49 bytes max)");
}

// ---- Lists and reports ----

TEST(BadBlockMgrLists, EachSocketIsJudgedByItsFirstOffence) {
  Rig rig(kSkipId, Tiny());
  rig.Set("Required good block area: Start block", 4).Set("Required good block area: Number of blocks", 3);
  // Sockets 2 and 4 break more than one rule. Socket 4 has too many bad blocks, and that comes
  // before its bad block 0; socket 2 has block 0, which comes before block 4 in the required area
  // of 4 to 6. Each gets a single message.
  rig.Bad({{1, {3, 7}}, {2, {0, 4}}, {3, {6}}, {4, {0, 1, 2, 3, 4}}});
  EXPECT_TRUE(rig.FailsOnly({2, 3, 4}));
  EXPECT_THAT(std::vector(rig.EventLog().end() - 7, rig.EventLog().end()),
              ElementsAre("Skt4 bad blocks= < 5> found(only  3 listed) 0, 1, 2,", "Skt3 bad blocks= < 1> 6,",
                          "Skt2 bad blocks= < 2> 0, 4,", "Skt1 bad blocks= < 2> 3, 7,",
                          "To many bad blocks on Skt4, need:4 blocks",
                          "Bad block in Required good block area on Skt3", "Block 0 is bad on Skt2"));
  EXPECT_THAT(rig.Run().host().reports(),
              ElementsAre(FieldsAre(READ, 1, 0u, 0u, 1), FieldsAre(READ, 2, 0u, 0u, 1),
                          FieldsAre(READ, 4, 0u, 0u, 1)));
  // Blocks 3 and 7 are skipped on socket 1, so from device block 8 on the image lags by two:
  // blocks 8 to 11 hold image blocks 6 to 9.
  EXPECT_TRUE(rig.HoldsImage(1, 8, 6, 4));

  EXPECT_TRUE(
      rig.Bad(3, {4}).StopOnFailure().Raises(ERR_GENERAL, "unexpected number or position of bad blocks"));
  EXPECT_EQ(rig.Run().host().reports().size(), 3u) << "a stop answer does not end the judging";
}

TEST_F(BadBlockMgrBase, ALongListIsPostedInPiecesThatEndAtCommas) {
  Open scheme(params);
  EXPECT_EQ(RaisedBy([&] { scheme.NewDevicesNotify(); }), "32 not intialized");
  EXPECT_EQ(RaisedBy([&] { scheme.ReportBadBlock(1, 5); }), "32 not intialized");
  scheme.Initialize();
  // The lists take their size from the limit when new devices are announced, so it has to be
  // changed before that call.
  scheme.m_max_bad_blocks = 28;  // the lists follow
  scheme.NewDevicesNotify();
  // Bit 0 of the mask is DUT 0, which the log calls Skt4. The 28 blocks just reach the limit, so
  // the judging below neither fails a socket nor reports one.
  for (uint32_t block = 996; block < 1024; ++block) scheme.ReportBadBlock(0b0001, block);
  scheme.PostBadBlockInfo();
  // A piece holds at most 85 characters. The first has 21 in front, then 4 * 5 and 7 * 6 for its
  // blocks, which makes 83; another " 1007," would go over.
  EXPECT_THAT(
      rig.EventLog(),
      ElementsAre("Skt4 bad blocks= <28> 996, 997, 998, 999, 1000, 1001, 1002, 1003, 1004, 1005, 1006,",
                  " 1007, 1008, 1009, 1010, 1011, 1012, 1013, 1014, 1015, 1016, 1017, 1018, 1019, 1020,",
                  " 1021, 1022, 1023,", "Skt3 bad blocks= < 0>", "Skt2 bad blocks= < 0>",
                  "Skt1 bad blocks= < 0>"));
  EXPECT_FALSE(scheme.BadBlocksReadNotify());
  EXPECT_THAT(programmer.host().reports(), IsEmpty());

  programmer.journal().event_log.clear();
  // These are 85 characters that end in a comma, so the cut falls right after them and the third
  // comma opens the next piece.
  const std::string full = std::string(83, 'a') + ",,";
  BadBlockMgr::MgrLogMsg((full + ",b").c_str(), 200);
  // Without a comma the text is cut at 85. The second argument limits the length: 90 of the 100
  // characters are posted, as 85 and 5.
  BadBlockMgr::MgrLogMsg(std::string(100, 'c').c_str(), 90);
  EXPECT_THAT(rig.EventLog(), ElementsAre(full, ",b", std::string(85, 'c'), "ccccc"));
}

// " 1000000, 1000001," and so on: nine characters a block.
std::string Entries(uint32_t first, uint32_t count) {
  std::string text;
  for (uint32_t block = first; block < first + count; ++block) text += " " + std::to_string(block) + ",";
  return text;
}

TEST_F(BadBlockMgrBase, NoBlockNumberOrListLengthEndsTheSummary) {
  params.dev_blocks = 2'000'000;
  params.max_bad_blocks = 45;
  Open scheme(params);
  scheme.Initialize();
  scheme.NewDevicesNotify();
  // Numbers of seven digits and a full list of 45 must still be split cleanly: 7 blocks in the
  // first piece, four times 9, and 2 at the end.
  for (uint32_t block = 1'000'000; block < 1'000'045; ++block) scheme.ReportBadBlock(0b0010, block);
  scheme.PostBadBlockInfo();
  // A piece takes seven of them after the text in front, then nine.
  EXPECT_THAT(
      rig.EventLog(),
      ElementsAre("Skt4 bad blocks= < 0>", "Skt3 bad blocks= <45>" + Entries(1'000'000, 7),
                  Entries(1'000'007, 9), Entries(1'000'016, 9), Entries(1'000'025, 9), Entries(1'000'034, 9),
                  Entries(1'000'043, 2), "Skt2 bad blocks= < 0>", "Skt1 bad blocks= < 0>"));
}

TEST(BadBlockMgrLists, ALongListThatTheLimitAllowsLeavesRoomInTheHeap) {
  Rig rig(kSkipId, SmallPage8(4096, 2, 3000));
  rig.OnlySockets({1, 2}).Bad(1, RunOf(100, 1600)).ImageBlocks(4).SelectOnly({{0, 3}});
  ASSERT_TRUE(rig.Passes());
  EXPECT_TRUE(rig.Logged("Skt1 bad blocks= <1600> 100, 101, 102, 103,"));
  EXPECT_TRUE(rig.Logged(" 1699,"));
  EXPECT_TRUE(rig.HoldsImage(2, 0, 0, 4));
}

TEST_F(BadBlockMgrBase, SkippingCountsFromTheStartBlockInAnyOrder) {
  params.max_bad_blocks = 1;
  Open scheme(params);
  scheme.Initialize();
  // The blocks are added out of order, and more of them than the limit of 1, yet all four count.
  // They belong to DUT 0, so the other three translate to the same number.
  for (const uint32_t block : {12, 4, 13, 1023}) scheme.AddToBadBlocks(0, block);
  // Counting from block 10, the bad block 4 does not matter; 12 and 13 do, so 12 becomes 14.
  // Without a start block, 4 counts as well, and 11 ends up at 14 too.
  EXPECT_THAT(scheme.BlockNumTranslate(12, 10), ElementsAre(14, 12, 12, 12));
  EXPECT_THAT(scheme.BlockNumTranslate(11), ElementsAre(14, 11, 11, 11));
  EXPECT_THAT(scheme.BlockNumTranslate(3), ElementsAre(3, 3, 3, 3));

  const BadBlockList list = scheme.BadBlocks(0);
  EXPECT_EQ(list.GoodUp(11, 1), 14u);
  EXPECT_EQ(list.GoodDown(14, 1), 11u);
  // From a bad block the search first moves to the nearest good one and then takes its steps: 4
  // gives 3, and three steps down lead to 0. A fourth would leave the device, which gives
  // kNoBlock, as does a huge count upwards instead of wrapping.
  EXPECT_EQ(list.GoodDown(4, 3), 0u);
  EXPECT_EQ(list.GoodDown(4, 4), kNoBlock);
  EXPECT_EQ(list.GoodUp(2, kNoBlock - 3), kNoBlock);

  // Past the device's end the block has no place on that DUT alone; nothing raises.
  EXPECT_THAT(scheme.BlockNumTranslate_Skip(1020, 0), ElementsAre(1024, 1020, 1020, 1020));
  // Blocks 4, 12 and 13 move 1021 to 1024, and the bad block 1023 below that adds one more.
  EXPECT_THAT(scheme.BlockNumTranslate(1021), ElementsAre(1025, 1021, 1021, 1021));
}

// ---- Page data ----

TEST_F(BadBlockMgrBase, APageMustLieInTheImageAndInTheChunk) {
  constexpr uint32_t kPage = 2112, kBlock = 64 * kPage;
  Data buffer = Erased(kBlock);
  const auto place = [&](uint32_t chunk_block, uint32_t blk, uint32_t page, uint32_t bytes = 64 * 2112) {
    Open scheme(params);
    // The second member points at the chunk's last byte, not past it.
    ImagePageInfo chunk = {buffer.data(), &buffer[bytes - 1], chunk_block * kBlock, chunk_block, 1};
    std::string offset;
    const std::string raised = RaisedBy([&] {
      const BadBlockMgr::PageData data = scheme.PageDataGet(blk, page, chunk);
      EXPECT_EQ(data.mode, BadBlockMgr::DATA_MODE_GANG);
      EXPECT_EQ(data.dut[3].data(), scheme.PageDataGetRead(blk, page, chunk).data());
      // The offset is written last, so when a call raises it stays empty and the result is the
      // error code alone.
      offset = "at " + std::to_string(data.dut[0].data() - buffer.data());
    });
    return offset + raised;
  };
  EXPECT_EQ(place(2, 2, 3), "at 6336");
  // Four pages hold pages 0 to 3, so page 3 still fits; with one byte less the page is cut short
  // and refused.
  EXPECT_EQ(place(2, 2, 3, 4 * kPage), "at 6336");
  EXPECT_EQ(place(2, 2, 3, 4 * kPage - 1), "40");
  EXPECT_EQ(place(2, 1, 63), "40") << "in front of the chunk";
  // The scheme offers 1024 - 20 = 1004 blocks. The number 1004 itself is still accepted, and 1005
  // is the first one refused.
  EXPECT_EQ(place(1004, 1004, 0), "at 0") << "the block that equals the scheme's count";
  EXPECT_EQ(place(1005, 1005, 0), "40");
  // Page 64 of block 2 is the same place as page 0 of block 3, where this chunk starts. A page
  // number equal to the pages in a block is let through; one more is not.
  EXPECT_EQ(place(3, 2, 64), "at 0");
  EXPECT_EQ(place(3, 2, 65), "40");

  // The image's own end is exclusive, unlike the limit above: with 3 blocks, block 2 is the last.
  params.image_blocks = 3;
  EXPECT_EQ(place(2, 2, 63), "at 133056");
  EXPECT_EQ(place(3, 3, 0), "40");
  // 32000 * 135168 is 4325376000, more than 32 bits can hold, so the chunk's start offset wraps.
  // The page must be found all the same.
  params.dev_blocks = params.image_blocks = 32768;  // beyond 4 GB
  EXPECT_EQ(place(32000, 32000, 1), "at 2112");
}

TEST_F(BadBlockMgrBase, CopiesInTheDevicesByteOrder) {
  // Three words of main and one of spare make a page of 8 bytes, the length of the test data. A
  // count of 0 stands for that whole page, and a width of 0 for the device's 16 bits.
  params.page_size = 3;
  params.spare_size = 1;
  Open scheme(params);
  const auto swapped = [&](uint32_t count, uint8_t width) {
    Data bytes = Hex("01 02 03 04 05 06 07 08");
    scheme.BBMgr_SwapEndian(bytes, count, {}, width);
    return bytes;
  };
  EXPECT_EQ(swapped(0, 0), Hex("02 01 04 03 06 05 08 07"));
  EXPECT_EQ(swapped(4, 32), Hex("04 03 02 01 05 06 07 08"));
  EXPECT_EQ(swapped(3, 8), Hex("01 02 03 04 05 06 07 08"));
  // The count is in bytes and must be a multiple of the width: 3 does not divide into 16-bit
  // units, nor 6 into 32-bit ones. A width of 24 is refused as such.
  EXPECT_EQ(RaisedBy([&] { swapped(3, 16); }), "553 wrong parameters A\n");
  EXPECT_EQ(RaisedBy([&] { swapped(6, 32); }), "553 wrong parameters A\n");
  EXPECT_EQ(RaisedBy([&] { swapped(6, 24); }), "553 wrong parameters 2\n");
  EXPECT_EQ(RaisedBy([&] { scheme.BBMgr_SwapEndian({}, 2, {}, 16); }), "553 wrong parameters 1\n");

  const auto copied = [&](uint32_t count, uint8_t width) {
    Data bytes = Erased(8);
    scheme.BBTable_Flexmemcpy(bytes, Hex("12 34 56 78 9A BC DE F0"), count, width);
    return bytes;
  };
  EXPECT_EQ(copied(0, 0), Hex("12 34 56 78 9A BC DE F0"));
  // At width 8 each 16-bit word gives its second byte, so 12 34 56 78 becomes 34 78. The rest of
  // the target is not touched.
  EXPECT_EQ(copied(2, 8), Hex("34 78").PaddedTo(8));
  EXPECT_EQ(RaisedBy([&] { copied(1, 32); }), "553 BBTable_Flexmemcpy Error\n");
}

}  // namespace
