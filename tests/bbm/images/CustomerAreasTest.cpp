// The customer layouts that cut the device into areas: Symbian, PocketMory, Voicemate2 and NXP TV520.
#include "tests/bbm/images/CustomerJobs.h"

namespace {

using namespace customer_jobs;
using sim::Print;

// ---- Symbian ----

constexpr uint32_t kSymbianBlock = 131072;

// Swaps the two bytes of each 16-bit word, as the Symbian device is 16 bits wide and the expected
// values are written little-endian. A second call undoes the first, so it serves for patching the
// image and for reading the chip. The length must be even, because the loop also takes the byte
// behind each even index.
Data Exchanged(Data bytes) {
  for (size_t at = 0; at < bytes.size(); at += 2) std::swap(bytes[at], bytes[at + 1]);
  return bytes;
}

const KnownGoodJob kSymbian = {
    .id = 0x51,
    .device = LargePage16(64, 2, 6),
    .settings = {{"Partition 1 Start", 0u},
                 {"Partition 1 End", 5u},
                 {"Partition 2 Start", 6u},
                 {"Partition 2 End", 15u},
                 {"Partition 3 Start", 16u},
                 {"Partition 3 End", 29u},
                 {"Partition 4 Start", 30u},
                 {"Partition 4 End", 50u}},
    .bad = {{1, {10, 35, 52, 63}}, {3, {5, 40}}, {4, {7, 8, 51}}},
    .prepare = [](Rig& rig) {
      for (uint32_t block = 0; block < 4; ++block) rig.PatchImage(block, 1, 256, Filled(132, 0));
      rig.PatchImage(1, 1, 384, Exchanged(Le32({15 * kSymbianBlock + 100}))).BlankImagePage(50, 0);
    }};

TEST(Symbian, PlacesThePartitionsAndSaysWhere) {
  Rig rig = kSymbian.MakeRig();
  ASSERT_TRUE(rig.AfterOtherDevices({{1, {31, 32}}}).Passes());
  EXPECT_TRUE(rig.IsErased(1, 4));
  // Bad block 10 shifts what follows by one, so image blocks 10 to 33 lie at 11 to 34. Image block
  // 34 would then meet bad block 35 and goes to 51, the last block of the shifted partition 4,
  // while 35 to 49 go on at 36 to 50.
  EXPECT_TRUE(rig.HoldsImage(1, 11, 10, 24));
  EXPECT_TRUE(rig.HoldsImage(1, 51, 34));
  EXPECT_TRUE(rig.HoldsImage(1, 36, 35, 15));
  EXPECT_TRUE(rig.HoldsImagePage(1, {62, 1}, {63, 1}));

  // 17 is where partition 3 starts after the shift; its setting says 16.
  EXPECT_EQ(Exchanged(rig.Page(1, 0, 1)).Part(16, 4), Le32({17}));
  EXPECT_EQ(Exchanged(rig.Main(1, 1, 1)),
            Exchanged(rig.ImagePage(1, 1)).Part(0, 2048).With(384, Le32({16 * kSymbianBlock + 100})));
  // From byte 10 on there are two entries: bad block 35 replaced by 51, and bad block 52, behind
  // the shifted partition, with 0. Bad blocks 10 and 63 lie outside blocks 31 to 53 and are not
  // listed.
  EXPECT_EQ(Exchanged(rig.Page(1, 53, 0)),
            Erased(2112).With(10, Le16({2, 35, 51, 52, 0})).With(2050, Hex("96 A9 5A")));
  // Partition 3 starts at block 17 and has 14 blocks. The area from 31 on takes 31 blocks, which
  // the last two ranges divide: 23 blocks from 31 to 53, with the table, and 8 from 54 to 61, just
  // below this block 62.
  EXPECT_EQ(Exchanged(rig.Main(1, 62, 0)),
            Exchanged(rig.ImagePage(63, 0))
                .Part(0, 2048)
                .With(12, Le32({31}))
                .With(20, Le32({17, 14}))
                .With(36, Le32({31, 31}))
                .With(0x218, Le32({17 * kSymbianBlock, 0, 14 * kSymbianBlock, 0}))
                .With(0x238, Le32({31 * kSymbianBlock, 0, 23 * kSymbianBlock, 0}))
                .With(0x258, Le32({54 * kSymbianBlock, 0, 8 * kSymbianBlock, 0})));

  // A bad block in the rest of partition 1 moves nothing; one in the shifted end of partition 4 is replaced.
  EXPECT_EQ(Exchanged(rig.Page(3, 51, 0)).Part(10, 6), Le16({1, 40, 50}));
  EXPECT_EQ(Exchanged(rig.Page(4, 53, 0)).Part(10, 6), Le16({1, 51, 52}));
  EXPECT_TRUE(rig.HoldsImage(4, 52, 49));
}

TEST(Symbian, AGapBeforePartition4HasNoPlace) {
  Rig rig = kSymbian.MakeRig();
  // No bad block makes the gap: every socket fails for its data.
  EXPECT_TRUE(rig.Set("Partition 4 Start", 33).EndsWith(RESULT_PROGRAM_FAILED));
  EXPECT_TRUE(rig.Logged("No room for image block 30 on Skt3"));
  // Partition 4 follows partition 3 without the gap, so its 18 blocks lie at 30 to 47. Image block
  // 34 meets bad block 31 there and goes to 47, the last one. Once the gap blocks 30 to 32 are
  // blank they need no place.
  ASSERT_TRUE(rig.BlankImageBlocks({30, 32}).Bad(2, {31}).ThenRead(2).Passes());
  EXPECT_TRUE(rig.HoldsImage(2, 47, 34));
  EXPECT_EQ(Exchanged(rig.Page(2, 48, 0)).Part(10, 6), Le16({1, 31, 47}));
  EXPECT_EQ(rig.ReadBack(31, 0), Erased(2112));
  EXPECT_EQ(rig.ReadBack(34, 0), rig.ImagePage(34, 0));
}

TEST(Symbian, RefusesWhatDoesNotFit) {
  ExpectRefused(kSymbian, {{{{"Partition 1 End", 64u}}, "exceeds device size"},
                           {{{"Partition 4 End", 63u}}, "exceeds device size"},
                           {{{"Partition 2 Start", 0xFFFFFFFFu}}, "ascending order"},
                           {{{"Partition 4 Start", 29u}}, "ascending order"}});
  EXPECT_TRUE(RefusesPages(kSymbian, SmallPage8(64, 2)));
  EXPECT_TRUE(kSymbian.MakeRig().PatchImage(2, 1, 288, Hex("12 34 56 78")).Raises(ERR_BLOCK_MAP, "X-Loader"));
  ExpectSocket2Fails(
      OnDevice(kSymbian, LargePage16(64, 2, 20)),
      {{{2}, "XLoader block are bad in socket 2 "}, {RunOf(20, 13), "No room for image block 50 on Skt2"}});
  ExpectSocket2Fails(OnDevice(kSymbian, LargePage16(200, 2, 130)),
                     {{RunOf(50, 128), "Too many bad blocks for the table on Skt2"}});
}

// ---- PocketMory ----

// Two chips of one bank each, counted in units of two blocks.
sim::Settings PocketMoryAreas() {
  // Start, end and length of each area. The length counts the blocks with data from the start on,
  // and the rest of the area is spare: area 3 spans 4 to 9 and holds image blocks 4 to 7.
  constexpr uint32_t kAreas[][3] = {{0, 0, 1},   {1, 3, 1},   {4, 9, 4},  {10, 15, 4},
                                    {16, 23, 1}, {24, 29, 0}, {30, 39, 6}};
  sim::Settings settings;
  for (int number = 1; const auto& [start, end, length] : kAreas) {
    settings[Print("PocketMory %d Start", number)] = start;
    settings[Print("PocketMory %d End", number)] = end;
    settings[Print("PocketMory %d Length", number)] = length;
    settings[Print("PocketMory %d Option", number++)] = 0xF00F0000u;
  }
  return settings;
}

const KnownGoodJob kPocketMory = {.id = 0x6F,
                                  .device = LargePage8(96, 2, 10),
                                  .settings = PocketMoryAreas(),
                                  .bad = {{1, {1, 4, 11, 16, 24, 31, 60, 64, 79}}, {3, {49, 50}}, {4, {33}}},
                                  .prepare = [](Rig& rig) {
                                    rig.ImageBlocks(80).BlankImageBlocks({24, 29}).BlankImageBlocks({64, 69});
                                  }};

TEST(PocketMory, PlacesEachAreaByItsRuleInEachBank) {
  Rig rig = kPocketMory.MakeRig();
  ASSERT_TRUE(rig.BlankImagePage(10, 1).AfterOtherDevices({{1, {10, 30}}}).Passes());
  // A bank has 48 blocks, so image block 40, the first of the second bank, lies at 48. Bad block 1
  // moves image block 1 to the next block, and bad block 4 moves 4 and 7 two blocks on. Bad blocks
  // 11 and 31 are replaced from area 6, where 24 is bad itself, by 25 and 26. In the second bank
  // 60 and 79 are replaced by 72 and 73.
  const std::pair<uint32_t, uint32_t> moves[] = {{1, 2},   {4, 6},   {7, 9},   {11, 25}, {31, 26},
                                                 {35, 35}, {40, 48}, {52, 72}, {71, 73}};
  for (const auto& [logical, physical] : moves) EXPECT_TRUE(rig.HoldsImage(1, physical, logical)) << logical;
  EXPECT_TRUE(rig.HoldsImage(3, 51, 41));
  for (const uint32_t gap : {2, 8, 14, 17, 36, 79}) EXPECT_FALSE(rig.Selected(gap)) << gap;

  // From byte 152 on stand words for the blocks of area 6: 0xFFFF for the bad block 24, then 11
  // and 31, the blocks that 25 and 26 replace.
  const Data record = (Le32({0}) + Le16({15, 16, 17, 18, 19, 20, 21, 22, 23, 24})).PaddedTo(134) + Le16({0}) +
                      Le32({0xFFFFFFFF, 0}) + Le16({7, 0, 0, 4}) +
                      Le16({0xFFFF, 11, 31, 60, 64, 79}).PaddedTo(1600, 0) + Hex("AE 3F").PaddedTo(256) +
                      Hex("01 00 00 00");
  EXPECT_EQ(rig.Main(1, 17, 0), record.PaddedTo(2048, 0));
  // Each sector of 512 bytes has a code of eight bytes, from spare byte 16 on. Sectors 1 and 2 of
  // the record hold only zeros, and a remainder that starts at zero stays zero over zero bytes,
  // hence the 16 zeros.
  EXPECT_EQ(rig.Spare(1, 17, 0), Hex("FF00FFFFFFFFFFFF 00FFFFFFFFFFFFFF 94A333815EE98000") + Filled(16, 0) +
                                     Hex("DF761A20C1F88800 78BEA7E2CFCFF800 78BEA7E2CFCFF800"));
  // The second bank's record is at 65 because 64 is bad. It counts blocks within the bank: 12 and
  // 31 stand for 48 + 12 = 60 and 48 + 31 = 79.
  EXPECT_EQ(rig.Bytes(1, 65, 0, 0, 4), Le32({1}));
  EXPECT_EQ(rig.Bytes(1, 65, 0, 140, 18), Le32({0}) + Le16({3, 0, 0, 2, 12, 31, 0}));
  EXPECT_EQ(rig.Bytes(2, 16, 0, 140, 6), Le32({3}) + Le16({0}));
}

TEST(PocketMory, WritesTheSlotStatesIntoPage126) {
  Rig rig = OnDevice(kPocketMory, LargePage8(96, 128, 10)).MakeRig();
  rig.BlankImage().SelectOnly({}).OnlySockets({1}).Steps({Step::kProgram});
  ASSERT_TRUE(rig.Passes());
  // The code of 512 bytes of 0xFF: the 53-bit remainder that CrcTest expects for the same data, at
  // the left end of eight bytes.
  const Data erased_sector = Hex("D7EC33C669538000");
  EXPECT_EQ(rig.Page(1, 0, 126), Hex("01 00 00 00").PaddedTo(2048) + Hex("FF 00").PaddedTo(16) +
                                     Hex("6CDC8EB8491B0800") + erased_sector + erased_sector + erased_sector +
                                     Hex("14946868ECCB3000 14946868ECCB3000"));

  rig.job().device = Nand(96, 128, 4096, 128, 8, 10);
  ASSERT_TRUE(rig.Passes());
  EXPECT_EQ(rig.Spare(1, 0, 126).Part(16, 24), Erased(8) + Hex("6CDC8EB8491B0800") + erased_sector);
  EXPECT_EQ(rig.Spare(1, 0, 126).Part(96), rig.Spare(1, 0, 126).Part(88, 8).PaddedTo(32));
}

TEST(PocketMory, FailsASocketThatItsRulesCannotServe) {
  // Blocks 49 to 51 are the whole of area 2 in the second bank. Six bad data blocks there ask for
  // as many replacements as area 6 has blocks, and that already fails. Blocks 4 and 6 together
  // leave image block 6 no room before area 3 ends at 9. Area 5 reaches to 23, yet it fails once
  // 16 and 17 are bad.
  ExpectSocket2Fails(kPocketMory,
                     {{{48}, "System block is bad, 48 bad block in socket 2 "},
                      {{49, 50, 51}, "Not enough blocks in TOC on DUT2 "},
                      {{58, 59, 60, 78, 79, 80}, "Not enough blocks in VFS reserved area on DUT2 "},
                      {{4, 6}, "No room for image block 6 on Skt2"},
                      {{52}, "No room for image block 44 on Skt2"},
                      {{16, 17}, "No room for image block 16 on Skt2"}});
  Rig rig = kPocketMory.MakeRig();
  EXPECT_TRUE(rig.FillImageBlocks({25, 25}).FailsOnly({1}));  // its replacement is taken

  // With every reserved block bad, the third replacement lies past the device's end.
  KnownGoodJob one_bank = OnDevice(kPocketMory, LargePage8(32, 2, 10));
  one_bank.settings["PocketMory 1 Option"] = one_bank.settings["PocketMory 7 Length"] = 0u;
  one_bank.settings["PocketMory 7 End"] = 31u;
  one_bank.bad = {};
  one_bank.prepare = [](Rig& small) { small.ImageBlocks(24); };
  // Image blocks 10, 11 and 12 would go to 30, 31 and 32, but the device ends at block 31.
  ExpectSocket2Fails(one_bank,
                     {{{10, 11, 12, 24, 25, 26, 27, 28, 29}, "No room for image block 12 on Skt2"}});
}

TEST(PocketMory, RefusesWhatDoesNotFit) {
  // Area 3 has six blocks and area 7 has ten, so lengths of 7 and 11 reach past them. An end of 48
  // is refused because a bank has blocks 0 to 47.
  ExpectRefused(kPocketMory, {{{{"PocketMory 2 End", 97u}}, "Partition End Address exceeds device size."},
                              {{{"PocketMory 3 Length", 7u}}, "overlap"},
                              {{{"PocketMory 7 Length", 11u}}, "overlap"},
                              {{{"PocketMory 7 End", 0xFFFFFFFFu}}, "areas exceed device size"},
                              {{{"PocketMory 7 End", 48u}}, "areas exceed device size"},
                              {{{"PocketMory 6 Start", 25u}}, "too large for the VFL context"}});
  EXPECT_TRUE(RefusesPages(kPocketMory, Nand(96, 2, 4096, 64, 8)));
  Rig behind_the_banks = kPocketMory.MakeRig();
  EXPECT_TRUE(behind_the_banks.ImageBlocks(96).EndsWith(RESULT_PROGRAM_FAILED));
  EXPECT_TRUE(behind_the_banks.Logged("No room for image block 88 on Skt2"));
}

// ---- Voicemate2, on blocks of 1024 main bytes ----

Data Addresses(std::initializer_list<uint32_t> blocks) {
  // Lists blocks as the management page does, as big-endian byte addresses: block 2 gives 2048, or
  // 00 00 08 00.
  Data data;
  for (const uint32_t block : blocks) data = data + Be32({block * 1024});
  return data;
}

const KnownGoodJob kVoicemate = {
    .id = 0x41,
    .device = SmallPage8(2048, 2, 70),
    .settings = {{"Voicemate2 - language cnt", 4u}},
    .bad = {{1, {1, 65, 68, 82, 129, 457, 524}}, {3, {70, 900}}, {4, {386}}},
    .select = {{0, 1}, {64, 89}, {129, 129}, {456, 460}, {524, 525}, {530, 530}},
    .prepare = [](Rig& rig) {
      rig.BlankImage().FillImageBlocks({0, 1}).FillImageBlocks({65, 79}).FillImageBlocks({86, 87});
      rig.FillImageBlocks({129, 129})
          .FillImageBlocks({460, 460})
          .FillImageBlocks({530, 530})
          .Deselect({{64, 64}});
      // Image block 80 holds an address in block 82, and 457 one in block 530; both targets move
      // on socket 1. Block 81 gets a value beyond the device, and 84 one that names block 0.
      rig.PatchImage(80, 0, 8, Be32({82 * 1024 + 5})).PatchImage(81, 0, 8, Hex("01 02 03 04"));
      rig.PatchImage(84, 1, 0, Be32({1})).PatchImage(457, 0, 4, Be32({530 * 1024 + 8}));
    }};

const KnownGoodJob kVoicemateWithTail = {
    .id = 0x33,
    .device = SmallPage8(2048, 2),
    .bad = {{1, {66, 193, 1720}}, {3, {80}}, {4, {526}}},
    .select = {{0, 0}, {65, 81}, {192, 193}, {592, 593}, {1721, 1721}},
    .prepare = [](Rig& rig) {
      rig.BlankImage().FillImageBlocks({81, 81}).FillImageBlocks({192, 193}).FillImageBlocks({1721, 1721});
      rig.PatchImage(79, 0, 0, Addresses({81})).PatchImage(592, 1, 0, Addresses({1721}));
    }};

TEST(Voicemate2, WritesTheManagementPageAndCorrectsTheAddresses) {
  Rig rig = kVoicemate.MakeRig();
  ASSERT_TRUE(rig.AfterOtherDevices({{2, {66, 525}}}).Passes());
  // Two parts of 128 bytes each end with four bytes behind the padding, and the bad blocks of
  // socket 1 follow as addresses from byte 256 on. The first address is block 2, where image block
  // 1 lies because block 1 is bad.
  const Data page =
      (Ascii("Voicemate2") + Addresses({2,  65, 66, 69, 71, 71, 73, 73, 75,  75,  77,  77,  79, 79,
                                        81, 83, 85, 85, 89, 89, 93, 93, 129, 130, 385, 385, 449}))
          .PaddedTo(124) +
      Hex("00 0F 3C CC") +
      Addresses({458,  460,  524,  525,  526,  854,  854,  856,  922,  922,  923,  1252,
                 1252, 1254, 1320, 1320, 1321, 1650, 1650, 1652, 1718, 1718, 1719, 2048})
          .PaddedTo(124) +
      Hex("00 19 1A A6") + Addresses({1, 65, 68, 82, 129, 457, 524});
  EXPECT_EQ(rig.Page(1, 0, 0), page.PaddedTo(528));
  EXPECT_EQ(rig.Page(1, 66, 0), page.PaddedTo(528));
  EXPECT_TRUE(rig.HoldsImagePage(1, {66, 1}, {65, 1}));
  // Image block 66 goes to 69 and not to 67, because blocks move in pairs here and 68 is bad. Bad
  // block 82 costs another pair, so 79 lies five blocks on at 84. Bad block 457 moves 460 by two
  // as well, while 129 and 524 shift the blocks of their areas by one.
  const std::pair<uint32_t, uint32_t> moves[] = {{1, 2},     {66, 69},   {79, 84},  {87, 92},
                                                 {129, 130}, {460, 462}, {530, 531}};
  for (const auto& [logical, physical] : moves) EXPECT_TRUE(rig.HoldsImage(1, physical, logical)) << logical;

  // Image block 80 lies here. The block in its address is corrected from 82 to 87, and the offset
  // 5 inside the block is kept.
  EXPECT_EQ(rig.Page(1, 85, 0), Erased(528).With(8, Be32({87 * 1024 + 5})));
  EXPECT_EQ(rig.Page(1, 86, 0), Erased(528).With(8, Hex("00 16 00 06")));
  EXPECT_EQ(rig.Bytes(1, 89, 1, 0, 4), Be32({91 * 1024 + 1}));  // whatever block it named
  EXPECT_EQ(rig.Bytes(1, 90, 1, 0, 4), Hex("00 0C 00 0C"));
  EXPECT_EQ(rig.Bytes(1, 459, 0, 4, 4), Be32({531 * 1024 + 8}));
  EXPECT_EQ(rig.Bytes(1, 461, 0, 4, 4), Hex("00 2A 00 05"));
  EXPECT_TRUE(rig.HoldsImage(2, 80, 80, 2));
  EXPECT_TRUE(rig.HoldsImage(2, 457, 457, 3));
}

TEST(Voicemate2, TheLayoutWithATailHasItsOwnGroupsAndAreas) {
  Rig rig = kVoicemateWithTail.MakeRig();
  ASSERT_TRUE(rig.Passes());
  EXPECT_EQ(rig.Bytes(1, 67, 0, 0, 140),
            (Ascii("Voicemate2") + Addresses({1,  65, 67, 69, 69, 71, 71,  73,  73,  75,  75,  77,   77,
                                              79, 79, 81, 81, 84, 84, 193, 194, 449, 449, 513, 1718, 2048}))
                    .PaddedTo(124) +
                Hex("00 15 2A 96") + Addresses({524, 526, 592}));
  // Bad block 66 costs a pair, so image block 79 lies at 81, and its address follows image block
  // 81 to 83.
  EXPECT_EQ(rig.Bytes(1, 81, 0, 0, 4) + rig.Bytes(1, 82, 0, 0, 4), Addresses({83}) + Hex("00 3F 00 0F"));
  EXPECT_EQ(rig.Bytes(1, 592, 1, 0, 4) + rig.Bytes(1, 593, 1, 0, 4), Addresses({1722}) + Hex("00 16 00 06"));
  EXPECT_TRUE(rig.HoldsImage(1, 83, 81));
  EXPECT_TRUE(rig.HoldsImage(1, 192, 192));
  EXPECT_TRUE(rig.HoldsImage(1, 1722, 1721));
}

// A bad block of a skip area pushes the area's last block onto the one that its neighbour holds, on socket 1
// blocks 384 and 448. Erased, the pushed block is left out there as if it were not selected.
TEST(Voicemate2, AnErasedBlockPushedOutOfItsAreaIsLeftOut) {
  const struct {
    const KnownGoodJob& job;
    uint32_t area_start;
    uint32_t area_last;
  } cases[] = {{kVoicemate, 129, 384}, {kVoicemateWithTail, 193, 448}};
  for (const auto& [job, area_start, area_last] : cases) {
    const auto rig_selecting = [&](uint32_t last) {
      Rig rig = job.MakeRig();
      // The pushed block gets data. With 129 bad, image block 383 takes 384, and the erased image
      // block 384 has no place left.
      rig.SelectOnly({{0, 1}, {65, 81}, {area_start, last}}).FillImageBlocks({area_last - 1, area_last - 1});
      return rig;
    };
    Rig selected = rig_selecting(area_last);
    Rig deselected = rig_selecting(area_last - 1);
    ASSERT_TRUE(selected.Passes()) << job.id;
    ASSERT_TRUE(deselected.Passes()) << job.id;
    EXPECT_TRUE(selected.HoldsImage(1, area_last, area_last - 1)) << job.id;
    EXPECT_TRUE(selected.HoldsSameAs(deselected)) << job.id;
  }
}

// The tail behind the languages skips up to the device's end. On socket 1 its bad block pushes the last
// block off the device.
TEST(Voicemate2, TheTailsLastBlockHasNoPlaceBehindABadBlock) {
  Rig rig = kVoicemateWithTail.MakeRig();
  ASSERT_TRUE(rig.ThenRead(1).Passes());
  EXPECT_EQ(rig.ReadBack(1721, 1), rig.ImagePage(1721, 1));
  EXPECT_EQ(rig.ReadBack(192, 0), rig.ImagePage(192, 0));
  // Bad block 1720 would push image block 2047 to 2048, one past the last block, so it reads as
  // erased.
  EXPECT_EQ(rig.ReadBack(2047, 0), Erased(528));

  const auto with_data_at_the_end = [](const std::vector<uint32_t>& sockets) {
    Rig job = kVoicemateWithTail.MakeRig();
    job.SelectOnly({{0, 0}, {2047, 2047}}).FillImageBlocks({2047, 2047}).OnlySockets(sockets);
    return job;
  };
  Rig all = with_data_at_the_end({1, 2, 3, 4});
  Rig others = with_data_at_the_end({2, 3, 4});
  EXPECT_TRUE(all.FailsOnly({1}));
  EXPECT_TRUE(all.Logged("No room for image block 2047 on Skt1"));
  ASSERT_TRUE(others.Passes());
  EXPECT_TRUE(others.HoldsImage(2, 2047, 2047));
  EXPECT_TRUE(others.HoldsSameAs(all));
}

TEST(Voicemate2, RefusesWhatDoesNotFit) {
  ExpectRefused(kVoicemate,
                {{{{"Voicemate2 - language cnt", 3u}}, "Parameter out of range: Voicemate2 - language cnt "},
                 {{{"Voicemate2 - language cnt", 5u}}, "needs a device of 2439 blocks"}});
  EXPECT_TRUE(kVoicemate.MakeRig().PatchImage(524, 0, 0, Addresses({2048})).Raises(ERR_BLOCK_MAP, "beyond"));
  // The list of bad blocks starts at byte 256 of the page, and 64 addresses of four bytes end at
  // 512, with the main bytes. So 64 bad blocks fail for lack of room, and 65 for the table.
  ExpectSocket2Fails(kVoicemate, {{RunOf(66, 42), "No room for the block groups on Skt2"},
                                  {RunOf(456, 64), "No room for image block 460 on Skt2"},
                                  {RunOf(1000, 65), "Too many bad blocks for the table on Skt2"}});
  Rig padding = kVoicemate.MakeRig();
  EXPECT_TRUE(padding.FillImageBlocks({88, 88}).Logged("No room for image block 88 on Skt2"));
}

// ---- NXP TV520, on blocks of 2048 main bytes ----

sim::Settings NxpFiles() {
  sim::Settings settings;
  const auto set = [&](const std::string& what, const char* third, std::array<uint32_t, 3> values) {
    settings["NXP Partition " + what + " Start"] = values[0];
    settings["NXP Partition " + what + " End"] = values[1];
    settings["NXP Partition " + what + " " + third] = values[2];
  };
  // Unused partitions appear in both forms, with bounds of 0 for even numbers and 0xFFFFFFFF for
  // odd ones. The calls behind the loop replace three entries: partition 1 from 1 to 9, its file
  // 16 with blocks 2 to 4 and the header in 5, and partition 5 from 12 to 17.
  for (uint32_t part = 1; part <= 8; ++part) {
    const uint32_t bound = part % 2 == 0 ? 0 : 0xFFFFFFFF;
    set(Print("%d", part), "Type", {bound, bound, 0xFFFFFFFF});
    for (int file = 1; part <= 3 && file <= 16; ++file) {
      set(Print("%d File %d", part, file), "Header", {0, 0, 0});
    }
  }
  set("1", "Type", {1, 9, 0});
  set("1 File 16", "Header", {2, 4, 5});
  set("5", "Type", {12, 17, 7});
  return settings;
}

// Gives a header entry of eight bytes for each block: its little-endian byte address, a number
// counted from 1, and 0xFFFF. Block 2 as the first entry gives 00 10 00 00 01 00 FF FF.
Data NxpEntries(std::initializer_list<uint32_t> blocks) {
  Data entries;
  for (uint32_t number = 1; const uint32_t block : blocks) {
    entries = entries + Le32({block * 2048}) + Le16({number++, 0xFFFF});
  }
  return entries;
}

const KnownGoodJob kNxp = {.id = 0x68,
                           .device = SmallPage8(32, 4, 6),
                           .settings = NxpFiles(),
                           .bad = {{1, {3}}, {3, {7, 13}}, {4, {11}}},
                           .prepare = [](Rig& rig) {
                             rig.BlankImageBlocks({9, 9}).BlankImageBlocks({16, 17}).BlankImagePage(5, 1);
                             rig.PatchImage(5, 1, 16, NxpEntries({2, 3, 4}));
                             rig.PatchImage(5, 1, 300, {0x7F}).PatchImage(5, 1, 522, {0xFD});
                           }};

TEST(NxpTv520, CorrectsTheHeaderOfAFileThatMoved) {
  Rig rig = kNxp.MakeRig();
  ASSERT_TRUE(rig.AfterOtherDevices({{2, {2}}}).ThenRead(3).Passes());
  EXPECT_TRUE(rig.HoldsImage(1, 4, 3, 2));
  EXPECT_TRUE(rig.HoldsImage(3, 14, 13, 3));
  const Data header = rig.ImagePage(5, 1);
  // Bad block 3 moves file blocks 3 and 4 to 4 and 5, and the header itself to 6. The entries name
  // the new places and the spare bytes are coded anew, but the 0xFD that the image has in spare
  // byte 10 stays.
  EXPECT_EQ(rig.Page(1, 6, 1),
            header.With(16, NxpEntries({2, 4, 5})).With(512, Hex("0256FFFF FFFFFFA5 FFFFFDFF FFFF5AA6")));
  EXPECT_EQ(rig.Page(2, 5, 1), header.With(512, Hex("0E563FF0 FFFFFFA5 FFFFFDFF FFFF5AA6")));
  for (uint32_t block = 0; block < 32; ++block) {
    // Partition 1 keeps the file's blocks 2 to 4, the header in 5 and its last block 9 selected; 1
    // and 6 to 8 drop out.
    const bool wanted =
        block == 0 || (block >= 2 && block <= 5) || block == 9 || (block >= 12 && block <= 17);
    EXPECT_EQ(rig.Selected(block), wanted) << block;
  }
  EXPECT_EQ(rig.ReadBack(10, 0), Erased(528));

  ASSERT_TRUE(rig.Bad(1, {8}).Passes());
  EXPECT_TRUE(rig.HoldsImage(1, 5, 5));  // nothing moved, so the spare bytes are the image's
}

// A partition's last block stays selected. On socket 2 it is bad, and on socket 3 a bad block pushes block 17
// onto the last block, which block 16 holds: erased, they are left out as if they were not selected.
TEST(NxpTv520, AnErasedBlockWithoutAPlaceInItsPartitionIsLeftOut) {
  const auto job = [](bool deselected) {
    Rig rig = kNxp.MakeRig();
    rig.Bad(2, {9}).FillImageBlocks({16, 16}).ThenRead(2);
    if (deselected) rig.Deselect({{9, 9}, {17, 17}});
    return rig;
  };
  Rig selected = job(false);
  Rig deselected = job(true);
  ASSERT_TRUE(selected.Passes());
  ASSERT_TRUE(deselected.Passes());
  EXPECT_TRUE(selected.HoldsImage(3, 17, 16));
  EXPECT_TRUE(selected.HoldsSameAs(deselected));
  EXPECT_EQ(selected.ReadBack(4, 0), selected.ImagePage(4, 0));
  EXPECT_EQ(selected.ReadBack(16, 0), selected.ImagePage(16, 0));
}

TEST(NxpTv520, RefusesWhatDoesNotFit) {
  ExpectRefused(kNxp, {{{{"NXP Partition 5 End", 32u}}, "Partition End Address exceeds device size."},
                       {{{"NXP Partition 1 File 16 Header", 32u}}, "A file exceeds device size."},
                       {{{"NXP Partition 1 File 16 End", 10u}}, "outside the partitions"}});
  // The file would have 63 blocks, and 63 entries of eight bytes from byte 16 on would end at 520,
  // past the 512 main bytes. With 80 blocks in the device, block 64 does not fail for the device's
  // size.
  ExpectRefused(OnDevice(kNxp, SmallPage8(80, 2)),
                {{{{"NXP Partition 1 File 16 End", 64u}}, "more blocks than"}});
  EXPECT_TRUE(
      kNxp.MakeRig().Set("NXP Partition 5 Start", 0x80000000).Raises(ERR_CHECK_FAILED, "logBlock>=0"));
  // Block 3 moves on socket 1 alone, whose entry the header then lacks.
  Rig wrong_header = kNxp.MakeRig();
  // Byte 28 is the number in the second entry, at 16 + 8 + 4, and that entry is the one for block
  // 3.
  EXPECT_TRUE(wrong_header.PatchImage(5, 1, 28, {9}).FailsOnly({1}));
  EXPECT_TRUE(wrong_header.Logged("A file header does not list a block that moves on Skt1"));
  // Partition 5 has six blocks. With the first three bad, image blocks 12 to 14 take 15 to 17, and
  // nothing is left for 15.
  ExpectSocket2Fails(kNxp, {{{12, 13, 14}, "No room for image block 15 on Skt2"}});
  EXPECT_TRUE(kNxp.MakeRig().Set("NXP Partition 5 Start", 5).Logged("No room for image block 5 on Skt1"));
}

// ---- Both layouts that look for data where blocks share a place ----

// Socket 1's bad blocks make blocks share places, and socket 2 has none. The host has no more memory than
// the job takes on devices without bad blocks, and socket 1 still ends as its place rules say, while socket 2
// passes with the chip that it gets on its own. (A file block that moves on one socket has the header's spare
// bytes coded anew on every socket, so no case here moves one.)
TEST(SharedPlaces, ASocketsBadBlocksCostTheHostNoMemory) {
  const struct {
    const KnownGoodJob& job;
    std::vector<uint32_t> bad;
    std::vector<uint32_t> failing;
  } cases[] = {
      {kNxp, {13}, {}},
      {kNxp, {12, 13, 14}, {1}},
      {kPocketMory, {1, 4, 11, 16, 24, 31, 60, 64, 79}, {}},
  };
  for (const auto& c : cases) {
    for (const sim::FpgaKind fpga : {kStandardFpga, kAcceleratedFpga}) {
      const auto job = [&](const BadBlocksBySocket& bad) {
        Rig rig = c.job.MakeRig();
        rig.Fpga(fpga).OnlySockets({}).Bad(bad);
        return rig;
      };
      Rig faultless = job({{1, {}}, {2, {}}});
      ASSERT_TRUE(faultless.Passes());
      Rig rig = job({{1, c.bad}, {2, {}}});
      // The first buffer request beyond the number that the faultless run made is refused.
      rig.job().refuse_host_buffer = faultless.Run().host().buffer_requests() + 1;
      Rig alone = job({{2, {}}});
      const std::string name =
          Print("ID 0x%02X, bad blocks %s", c.job.id, testing::PrintToString(c.bad).c_str());
      EXPECT_TRUE(rig.FailsOnly(c.failing)) << name;
      ASSERT_TRUE(alone.Passes()) << name;
      EXPECT_TRUE(alone.HoldsSameAs(rig)) << name;
    }
  }
}

// Objects of one source file are initialised in the order of their definitions, so the five jobs
// above are ready when this list reads them.
const KnownGoodJobs kJobs({kSymbian, kPocketMory, kVoicemate, kVoicemateWithTail, kNxp});

}  // namespace
