// Bad-block marks: finding them on the devices, and keeping them out of the image.
#include "tests/algorithm/CoreRig.h"

namespace {

// The bad blocks that power-up lists for a socket, as " 3, 7,".
std::string Listed(Rig& rig, uint32_t socket) {
  for (const std::string& line : rig.EventLog()) {
    // The text after '>' drops the count in front of the list, so "Skt1 bad blocks= < 2> 3, 7,"
    // gives " 3, 7,". A long list goes on in further log lines, which are not read here.
    if (line.starts_with(sim::Print("Skt%u bad blocks= ", socket))) return line.substr(line.find('>') + 1);
  }
  return rig.Story();
}

// Of the first ten spare bytes, a cleared bit in just these marks a block on the device, or has the image
// refused.
void ExpectMarkBytes(Rig& rig, const std::vector<uint32_t>& device_bytes,
                     const std::vector<uint32_t>& image_bytes) {
  constexpr uint32_t kBytes = 10;
  const uint32_t spare = rig.job().device.MainBytes();
  rig.Set("BB: max allowed", 4).Steps({});
  sim::Programmer& programmer = Initialized(rig);

  sim::Socket probe;
  // Each byte gets a block of its own: byte n is cleared in page 1 of block n + 1, so the listed
  // blocks tell which bytes count. Byte 5, for one, shows up as " 6,". Block 0 stays unmarked, and
  // the ten bytes need a device of at least eleven blocks.
  for (uint32_t n = 0; n < kBytes; ++n) probe.presets.push_back({{n + 1, 1}, spare + n, {0xFE}});
  RunCycle(rig, {{1, probe}}, {});
  std::string expected;
  for (const uint32_t n : device_bytes) expected += sim::Print(" %u,", n + 1);
  EXPECT_EQ(Listed(rig, 1), expected);

  std::vector<uint32_t> refused;
  for (uint32_t n = 0; n < kBytes; ++n) {
    // Loading the image anew takes back the byte cleared in the round before, so that one byte at
    // a time is on trial.
    programmer.host().LoadImage();
    programmer.host().image()[spare + n] = 0xFE;
    RunCycle(rig, {{1, {}}}, {Step::kProgram});
    // The raise alone is not enough: block 0 must still be erased, so a byte counts as refused
    // only when the check came before the programming.
    if (rig.Raises(ERR_GENERAL) && rig.IsErased(1, 0)) refused.push_back(n);
  }
  EXPECT_EQ(refused, image_bytes);
}

TEST(CoreScan, WhereTheMarkIs) {
  const sim::Device small16 = SmallPage16(12, 4, 2);
  const sim::Device byte_marked = Adjusted(TinyLarge16(), [](sim::Records& records) {
    records.definition.use8BitMark = true;
    records.parms.BBMarkOptions = 0;
  });
  const struct {
    const char* name;
    sim::Device device;
    // The mark position counts in units of the bus width: 2 is byte 2 on x8, but bytes 4 and 5 on
    // x16. Bits set in the mask are left out of the mark: with bytes swapped, 0xFF00 takes away
    // byte 4 and leaves byte 5. A position past the spare area, or a mask that covers the whole
    // word, has no effect and the default stays.
    sim::Settings settings;
    std::vector<uint32_t> device_bytes;
    // The default copies the member above, so device_bytes has to be declared first. Without the
    // byte swap the two lists differ: byte 1 on the device is then byte 0 in the image.
    std::vector<uint32_t> image_bytes = device_bytes;
    bool byte_swap = true;
  } kCases[] = {
      {"small x8", Tiny(), {}, {5}},
      {"large x8", TinyLarge8(), {}, {0}},
      {"small x16", small16, {}, {0, 1}},
      {"large x16", TinyLarge16(), {}, {0, 1}},
      {"by the record", Adjusted(Tiny(), [](auto& r) { r.parms.BBMarkOptions = 0x8003; }), {}, {3}},
      {"moved, x8 takes no mask", Tiny(), {{"BB: mark position", 2}, {"BB: mark mask", 0x00FF}}, {2}},
      {"moved out of the spare area", Tiny(), {{"BB: mark position", 16}}, {5}},
      {"moved, large x16", TinyLarge16(), {{"BB: mark position", 3}}, {6, 7}},
      {"moved, small x16", small16, {{"BB: mark position", 2}}, {4, 5}},
      {"low byte, small x16", small16, {{"BB: mark position", 2}, {"BB: mark mask", 0xFF00}}, {5}},
      {"high byte, small x16", small16, {{"BB: mark mask", 0x00FF}}, {0}},
      {"high byte, no swap", TinyLarge16(), {{"BB: mark mask", 0x00FF}}, {1}, {0}, false},
      {"a mask that hides all", TinyLarge16(), {{"BB: mark mask", 0xFFFF}}, {0, 1}},
      {"the same in 32 bits", TinyLarge16(), {{"BB: mark mask", 0xFFFFFFFF}}, {0, 1}},
      {"8-bit mark", byte_marked, {{"BB: mark mask", 0x00FF}}, {5}},
      {"8-bit mark, no swap", byte_marked, {}, {5}, {4}, false},
  };
  for (const auto& each : kCases) {
    SCOPED_TRACE(each.name);
    Rig rig(kSkipId, each.device);
    rig.Set(each.settings).ByteSwap(each.byte_swap).SelectOnly({{0, 0}});
    ExpectMarkBytes(rig, each.device_bytes, each.image_bytes);
  }
}

TEST(CoreScan, WhichPagesCarryIt) {
  const std::pair<uint32_t, const char*> kCases[] = {{0, " 1, 2,"}, {0x40, " 1,"},    {0x20, " 3,"},
                                                     {0x10, " 4,"}, {0x50, " 1, 4,"}, {0x70, " 1, 3, 4,"}};
  for (const auto& [layout, listed] : kCases) {
    Rig rig(kSkipId, With({.layout = layout}, SmallPage8(8, 4)));
    // Block n + 1 is marked in page n alone, so a listed block tells which page was looked at. Of
    // the four pages, layout 0 takes 0 and 1, 0x40 takes 0, 0x20 takes 2 and 0x10 takes 3. The
    // bits add up: 0x50 gives pages 0 and 3, hence " 1, 4,".
    for (uint32_t page = 0; page < 4; ++page) rig.Preset(2, page + 1, page, 517, {0x7F});
    EXPECT_EQ(Listed(rig.Steps({}), 2), listed);
    EXPECT_EQ(Listed(rig, 3), "");
  }
}

TEST(CoreScan, Fill00ZeroesTheMarkPagesWhereTheBlockIsBad) {
  Rig rig(kSkipId, With({.layout = 0x50}, Tiny()));
  // Layout 0x50 puts the mark in pages 0 and 3. Block 5 is bad by its page 3, and its page 0 is
  // made to fail programming, which must not fail the socket. As no step is run, whatever gets
  // programmed comes from the filling.
  rig.Set("Fill00 to Initial BB", 1).Preset(2, 5, 3, 517, {0}).Steps({}).Socket(2).fail_program = {{5, 0}};
  EXPECT_TRUE(rig.AllowRewrites().Passes());
  EXPECT_EQ(rig.Page(2, 5, 3), Filled(528, 0));
  EXPECT_THAT(rig.Chip(2).history().programmed, testing::Contains(PageAddress{5, 0}));
  EXPECT_TRUE(rig.IsPageErased(2, 5, 1));
  EXPECT_THAT(rig.Chip(1).history().programmed, IsEmpty());
}

// ---- Special mark tables ----

template <SPECIAL_BBMARK_E... kCodes>
struct Marked : BBMgr_Skip {
  using BBMgr_Skip::BBMgr_Skip;
  // A BBMARK_END among kCodes ends the table early, which one case below relies on. The table is
  // static, so it outlives the scheme object that hands it out.
  static constexpr SPECIAL_BBMARK_E kTable[] = {kCodes..., BBMARK_END};
  MarkCodes GetSpecialBBmark() override { return kTable; }
};

// Four spare words of 16 bits.
sim::Device FourSpareWords() { return Nand(8, 4, 1024, 4, 16, 6); }

TEST(CoreSpecialMarks, ScanAndImageCheckAgree) {
  const Data kSpares[] = {Hex("00FF FFFF FFFF FFFF"), Hex("FF00 FFFF FFFF FFFF"), Hex("FF00 FF00 FFFF FFFF"),
                          Hex("00FF 00FF FFFF FFFF"), Hex("FFFF FFFF FFFF FF00")};
  constexpr auto kSkip = BBMARK_SKIP;
  const struct {
    BadBlockMgr::QueryFunction scheme;
    // An OR code marks the block by itself, while the AND codes must all be met together: LOW_AND
    // twice needs cleared low bytes in words 0 and 1, which only spare 2 has. Code n looks at word
    // n, and an unknown code such as 9 uses up its word without testing it.
    std::vector<uint32_t> marks;  // of kSpares
  } kCases[] = {
      {EntryOf<Marked<BBMARK_WORD_OR>>, {0, 1, 2, 3}},
      {EntryOf<Marked<BBMARK_HIGH_OR, SPECIAL_BBMARK_E{9}, kSkip, BBMARK_LOW_OR>>, {0, 3, 4}},
      {EntryOf<Marked<BBMARK_LOW_AND, BBMARK_LOW_AND>>, {2}},
      {EntryOf<Marked<BBMARK_WORD_AND, BBMARK_HIGH_AND>>, {3}},
      {EntryOf<Marked<kSkip, BBMARK_WORD_OR, BBMARK_END, BBMARK_WORD_OR>>, {2, 3}},
      // The last code lies beyond the spare area, where all ones would clear every mark.
      {EntryOf<Marked<BBMARK_LOW_AND, kSkip, kSkip, kSkip, BBMARK_LOW_AND>>, {1, 2}},
  };
  for (const auto& each : kCases) {
    for (uint32_t n = 0; n < std::size(kSpares); ++n) {
      // The table number is the distance from kCases, so each must be a reference and not a copy.
      SCOPED_TRACE(testing::Message() << "table " << &each - kCases << ", spare " << kSpares[n]);
      const bool is_mark = std::ranges::count(each.marks, n) != 0;
      Rig rig(kSkipId, FourSpareWords());
      // Taken by itself, position 3 would make spare 4 a mark. The first table leaves that spare
      // unlisted, which shows that a table wins over the setting.
      rig.Scheme(each.scheme).Set("BB: mark position", 3).Steps({Step::kProgram});
      rig.Preset(3, 5, 0, 2048, kSpares[n]).PatchImage(1, 1, 2048, kSpares[n]);
      EXPECT_EQ(Listed(rig, 3), is_mark ? " 5," : "");
      EXPECT_EQ(bool{rig.Raises(ERR_GENERAL, "Datafile has invalid bad block mark: blk=1, page=1 ")},
                is_mark);
    }
  }
}

TEST(CoreSpecialMarks, InFlagModeOnlyTheFlagMarksABlock) {
  Rig rig = RigFor<Marked<BBMARK_SKIP, BBMARK_WORD_OR>>(FourSpareWords());
  // The table skips word 0, so the flag is looked for in word 1, at byte 2048 + 2. The setting
  // without a flag value is refused as a configuration error.
  rig.OnlySockets({1, 2}).Steps({}).Set("Bad Block Flag Type", 1);
  rig.Preset(1, 3, 0, 2050, Hex("00 AA"))
      .Preset(1, 4, 0, 2050, Hex("00 00"))
      .Preset(2, 5, 1, 2050, Hex("00 AA"));
  EXPECT_TRUE(rig.Raises(ERR_CONFIG, "Cannot find Special BB mark"));

  // The flag is compared as a whole word, high byte first: 00 AA equals 0x00AA and marks blocks 3
  // and 5. The 00 00 in block 4 differs from FFFF, yet is no mark in this mode.
  EXPECT_TRUE(rig.Set("Special BB flag", 0x00AA).Passes());
  EXPECT_EQ(Listed(rig, 1), " 3,");
  EXPECT_EQ(Listed(rig, 2), " 5,");
  EXPECT_EQ(Listed(rig, 3), " ") << "an empty socket shows no bad block";
}

// ---- Marks in the image ----

TEST(CoreImageCheck, SaysWhereTheMarkIs) {
  Rig plain(kSkipId, Tiny());
  // Block 3 is patched in page 2, which carries no mark under the default layout, so the check
  // passes over it and names block 4.
  plain.PatchImage(4, 1, 517, {0}).PatchImage(3, 2, 517, {0});
  EXPECT_TRUE(plain.Raises(ERR_GENERAL,
                           "m_DataWidth = 8, m_bUse8BitBadBlockMarking = 0, "
                           "adjustedBBMarkOffset = 0, m_BadBlkmarkOffset = 5\n"));
  EXPECT_TRUE(plain.Logged("Datafile has invalid bad block mark: blk=4, page=1"));
  EXPECT_TRUE(plain.Logged("m_DataWidth = 8"));
  EXPECT_TRUE(plain.Set("Check BB Marker In DataFile", 0).Passes());
  EXPECT_TRUE(plain.HoldsImage(1, 4, 4));

  Rig gang = RigFor<Marked<BBMARK_LOW_AND, BBMARK_SKIP>>(Tiny());
  EXPECT_TRUE(gang.PatchImage(0, 0, 512, {0}).Raises(ERR_GENERAL, "blk=0, page=0 BBmark != NULL i =  2\n"));

  // Pages of each socket's own, with the image's mark: the image is at fault.
  Rig per_dut = StampingRig(SmallPage16(12, 4, 2));
  per_dut.OnlySockets({1, 3}).Set("BB: mark position", 3).PatchImage(2, 1, 518, {0});
  EXPECT_TRUE(per_dut.Raises(ERR_GENERAL, "blk=2, page=1 skt=1 BBmark != NULL i =  3\n"));
}

// ---- The scheme's own styles ----

// Both schemes find nothing usable when socket 1 has 0x00 where they look first.
struct OwnStyle : BBMgr_Skip {
  using BBMgr_Skip::BBMgr_Skip;
  void BB_InitialHandleBBMark() override {
    // Both need resetting here, because found otherwise only gains bits and TableStyle only ever
    // turns usable off.
    found = {};
    usable = true;
  }
  bool BB_GetBadBlockInfo(BadBlockInfo bitmap) override {
    if (usable) std::ranges::copy(found, bitmap.begin());
    return usable;
  }

  std::array<DutMask, 12> found = {};
  bool usable = true;
};

// A block is bad where the low four bits of byte 7 of page 2 or 3 are not all set.
struct PageCheckStyle : OwnStyle {
  using OwnStyle::OwnStyle;
  BBMARK_STYLE_E BB_QueryStyle() override { return BBMARK_PAGECHECK; }
  uint32_t BB_MarkGetNumPages(uint32_t) override { return 2; }
  void BB_MarkQueryPage(uint32_t j, uint32_t, uint32_t& page, std::span<uint16_t> data,
                        std::span<uint16_t> mask) override {
    page = 2 + j;
    // A read byte must match data except where mask has a bit set. So 0x0F passes, all its cleared
    // bits being masked, while 0xFE and 0xF7 each lack one of the low four bits.
    data[7] = 0x000F;
    mask[7] = 0xFFF0;
  }
  uint16_t BB_MarkAnalyzePageResult(uint32_t, uint32_t blk, std::span<const uint16_t> result) override {
    // Or-ing joins the two pages, so a mismatch in either one marks the block for the sockets in
    // the result. For block 0 the socket bits go back in the upper byte instead, along with usable
    // turned off.
    found[blk] |= result[7];
    usable = blk != 0 || result[7] == 0;
    return usable ? result[7] : result[7] << 8;
  }
};

// Byte 7 of page 2 of the first block, and of page 3 of the last, may each name a bad block.
struct TableStyle : OwnStyle {
  using OwnStyle::OwnStyle;
  BBMARK_STYLE_E BB_QueryStyle() override { return BBMARK_TABLE; }
  uint32_t BB_TableGetNumPages() override { return 2; }
  bool BB_TableQueryPage(uint32_t i, uint32_t& blk, uint32_t& page) override {
    blk = 11 * i;
    page = 2 + i;
    return true;
  }
  bool BB_TableAnalyzeResult(uint32_t, const PerDut<ConstBytes>& pages) override {
    for (const Dut dut : kAllDuts) {
      // A byte of this x8 device takes up 16 bits in the buffer, so byte 7 is the low half of the
      // word at offset 14. An erased byte gives 255, which is past the 12 entries of found and so
      // names no block.
      const uint32_t blk = GetBe16(pages[dut], 2 * 7) & 0xFF;
      if (blk == 0) usable = false;
      if (blk < found.size()) found[blk] |= DutBit(dut);
    }
    return usable;
  }
};

TEST(CoreOwnStyles, TheSchemeFindsTheBadBlocksOrTheScanFallsBack) {
  for (const bool table : {false, true}) {
    SCOPED_TRACE(table ? "table" : "page check");
    Rig rig = table ? RigFor<TableStyle>(TinyLarge8()) : RigFor<PageCheckStyle>(Tiny());
    // Socket 4 has a factory mark and nothing else, sockets 2 and 3 have just the scheme's own
    // marks. The lists therefore show which of the two ways the scan took.
    rig.Steps({}).Bad(4, {9});
    if (table) {
      rig.Preset(2, 0, 2, 7, {4}).Preset(2, 11, 3, 7, {6}).Preset(3, 11, 3, 7, {5});
    } else {
      rig.Preset(2, 4, 2, 7, {0xFE})
          .Preset(2, 6, 3, 7, {0xF7})
          .Preset(3, 5, 3, 7, {0})
          .Preset(3, 7, 2, 7, {0x0F});
    }
    const auto lists = [&] { return Listed(rig, 2) + "|" + Listed(rig, 3) + "|" + Listed(rig, 4); };
    EXPECT_EQ(lists(), "|| 9,") << "without the setting, the factory marks count";

    EXPECT_TRUE(rig.Set("bad block detection", 1).Passes());
    EXPECT_TRUE(
        rig.Logged(table ? "BBM Use BBMARK_TABLE BB mark style" : "BBM Use BBMARK_PAGECHECK BB mark style"));
    EXPECT_EQ(lists(), " 4, 6,| 5,|");

    // Socket 1 now has 0x00 in block 0, page 2, which makes the scheme's result unusable. Under
    // setting 1 that ends the job, with a report for all four sockets (0xF). Under setting 2 the
    // scan turns to the factory marks, and the lists are those of the first run again.
    rig.Preset(1, 0, 2, 7, {0});
    EXPECT_TRUE(rig.Raises(ERR_GENERAL, "Unknown error calling BadBlockMemUpdate"));
    EXPECT_TRUE(rig.Logged("BB mark style As error met"));
    EXPECT_THAT(rig.Run().host().reports(), ElementsAre(testing::FieldsAre(BB_CHECK, 0xF, 0u, 0u, 0)));

    EXPECT_TRUE(rig.Set("bad block detection", 2).Passes());
    EXPECT_TRUE(rig.Logged("Use BBMARK_DEFAULT BB mark style As error met"));
    EXPECT_EQ(lists(), "|| 9,");

    // The fifth request is the one for the scheme's own style. Setting 2 is still in force, but a
    // refused buffer raises and does not lead to the fallback.
    rig.job().refuse_host_buffer = 5;
    EXPECT_TRUE(
        rig.Raises(ERR_GENERAL, table ? "No enough memory allocated\n" : "NO enough memory for pcompmask\n"));
  }
}

}  // namespace
