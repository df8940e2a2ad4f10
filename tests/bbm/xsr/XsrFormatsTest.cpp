// What the XSR schemes store, and where.
#include "tests/bbm/xsr/XsrJobs.h"
#include "tests/support/KnownGoodJobs.h"

namespace {

using namespace xsr_jobs;

KnownGoodJob Row(uint32_t id, sim::Device device) {
  return {.id = id,
          .device = std::move(device),
          .settings = SettingsOf(id),
          .bad = {{1, {6, 17}}, {3, {7, 8, 20, 22}}, {4, {9, 31}}}};
}

const KnownGoodJobs kJobs({
    Row(0x1C, LargePage8(32, 3)),
    Row(0x21, LargePage16(32, 3)),
    Row(0x22, SmallPage8(32, 9)),
    Row(0x3F, SmallPage8(32, 5)),
    Row(0x40, Nand(32, 4, 512, 16, 16)),
    {.id = 0x4B,
     .device = LargePage16(2080, 16),
     .bad = {{1, {5, 1001}}, {3, {4, 1023, 1500}}, {4, {2079}}},
     .select = {{3, 5}}},
    Row(0x4D, LargePage16(32, 3)),
    Row(0x52, LargePage16(32, 3)),
    Row(0x5F, LargePage8(32, 3)),
    Row(0x70, LargePage16(32, 3)),
    Row(0x84, LargePage16(32, 3)),
    {.id = 0x8F,
     .device = LargePage16(32, 3),
     .settings = SettingsOf(0x8F),
     .bad = {{1, {5, 17}}, {3, {6, 8, 20, 22}}, {4, {9, 31}}},
     .prepare =
         [](Rig& rig) {
           for (uint32_t block = 0; block < 4; ++block) rig.PatchImage(block, 1, 256, Filled(4, 0));
         }},
});

// ---- Every scheme on every form of page ----

struct Form {
  uint32_t main_words, spare_words, width;
  bool byte_swap;
};

constexpr Form kForms[] = {{512, 16, 8, true},   {512, 16, 16, true},   {512, 16, 16, false},
                           {1024, 32, 16, true}, {1024, 32, 16, false}, {2048, 64, 8, true},
                           {2048, 64, 8, false}};

// FNV-1a of all good blocks of socket 2's (first) reservoir, for each of kForms, under an erased image. The
// values were worked out from the formats by a separate program.
struct Digests {
  uint32_t id;
  uint32_t of_form[std::size(kForms)];
};

constexpr uint32_t kRefused = 0;
constexpr Digests kDigests[] = {
    {0x1C, {0x341EF1AD, 0x59E79E6D, 0x59E79E6D, 0xA9736BB1, 0xA9736BB1, 0xA9736BB1, 0x7283C839}},
    {0x21, {0x341EF1AD, 0x84C4D575, 0x84C4D575, 0x19ECA5E5, 0x19ECA5E5, kRefused, kRefused}},
    {0x22, {0x72710061, 0x439427C1, 0x439427C1, 0x3B1659A9, 0x3B1659A9, 0x3B1659A9, 0x3B1659A9}},
    {0x3F, {0x1C4799AD, 0x5D007425, 0x5D007425, 0xB2178965, 0xB2178965, kRefused, kRefused}},
    {0x40, {0x4B57E1CD, 0xEDE4E365, 0xEDE4E365, 0xAC4AF2C5, 0xAC4AF2C5, kRefused, kRefused}},
    {0x4B, {0xD01BE3D9, 0xCAA1E89D, 0xCAA1E89D, 0x49FA1349, 0x49FA1349, 0x49FA1349, 0x49FA1349}},
    {0x4D, {0x86582DE1, 0xC91E1A61, 0xC91E1A61, 0x6BE568B1, 0x6BE568B1, 0x6BE568B1, 0x6BE568B1}},
    {0x52, {0x0E4BE6DD, 0xD980B63D, 0xD980B63D, 0x4A9737B1, 0x4A9737B1, kRefused, kRefused}},
    {0x5F, {0xE8675081, 0x74CE9F75, 0x74CE9F75, 0x1FDEFE99, 0x2BF59EA5, 0x13AB4D39, 0x13AB4D39}},
    {0x70, {0xE8675081, 0x74CE9F75, 0x74CE9F75, 0x1FDEFE99, 0x2BF59EA5, 0x13AB4D39, 0x13AB4D39}},
    {0x84, {0x84704B95, 0x725AB72D, 0x1493ECAD, 0x9AFD36E5, 0xA45739BD, 0xA45739BD, 0xA45739BD}},
    {0x8F, {0xC2DEF515, 0x651B6A21, 0x651B6A21, 0x89CABB59, 0x89CABB59, 0x89CABB59, 0x89CABB59}},
};

uint32_t DigestOf(Rig& rig, BlockRange blocks, uint32_t pages) {
  uint32_t digest = 2166136261;
  for (uint32_t block = blocks.first; block <= blocks.last; ++block) {
    for (uint32_t page = 0; page < pages; ++page) {
      for (const uint8_t byte : rig.Page(2, block, page)) digest = (digest ^ byte) * 16777619;
    }
  }
  return digest;
}

class XsrReservoir : public testing::TestWithParam<Digests> {};

TEST_P(XsrReservoir, IsExactOnEveryFormOfPage) {
  const uint32_t id = GetParam().id;
  for (size_t i = 0; i < std::size(kForms); ++i) {
    SCOPED_TRACE(testing::Message() << "form " << i);
    const Form& form = kForms[i];
    const bool fixed_partitions = id == 0x4B;
    const uint32_t pages = fixed_partitions ? 32768 / (form.main_words * form.width / 8) : 10;
    const BlockRange reservoir = fixed_partitions ? BlockRange{1001, 1023} : BlockRange{20, 31};

    Rig rig =
        Job(id, Nand(fixed_partitions ? 2056 : 32, pages, form.main_words, form.spare_words, form.width, 5));
    rig.OnlySockets({2}).Bad(2, {7, 12, 13, reservoir.first, reservoir.last}).BlankImage();
    rig.ByteSwap(form.byte_swap).Set(kCheckMarks, 0).SelectOnly({{20, 22}}).Steps({Step::kProgram});
    if (GetParam().of_form[i] == kRefused) {
      EXPECT_TRUE(rig.Raises(ERR_CONFIG, "Under development."));
    } else {
      ASSERT_TRUE(rig.Passes());
      EXPECT_EQ(DigestOf(rig, {reservoir.first + 1, reservoir.last - 1}, pages), GetParam().of_form[i]);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Xsr, XsrReservoir, testing::ValuesIn(kDigests),
                         [](const auto& row) { return sim::Print("Id%02X", row.param.id); });

// ---- GBBM2 ----

TEST(XsrGbbm2, ReplacesFromBothEndsAndSaysSoOnSmallPages) {
  Rig rig = Job(0x21, SmallPage8(32, 6));
  rig.AfterOtherDevices({{1, {3, 9, 21}}, {2, {1, 2, 3, 4, 10, 30}}}).ThenRead(2);
  ASSERT_TRUE(rig.Passes());
  EXPECT_TRUE(rig.HoldsImage(2, 29, 7));
  EXPECT_TRUE(rig.HoldsImage(2, 23, 12, 2));
  EXPECT_EQ(rig.ReadBack(13, 5), rig.ImagePage(13, 5));
  EXPECT_EQ(rig.ReadBack(20, 0), Erased(528));

  EXPECT_EQ(rig.Page(2, 21, 1), Pcb("ULOCKPCH", 22) + Hex("780000 FEFFFF 3000CC 0000 FFFFFFFFFF"));
  EXPECT_EQ(rig.Main(2, 21, 5), Map({12, 3, 13, 4}));
  EXPECT_EQ(rig.Main(2, 30, 0), Pcb("LOCKPCHD", 30));
  EXPECT_TRUE(rig.HoldsImagePage(2, {30, 3}, {22, 3}));
  EXPECT_EQ(rig.Page(2, 30, 4), Map({7, 9}) + Hex("FEFFFF 695559 0000").PaddedTo(16));

  EXPECT_EQ(rig.Main(1, 20, 0), Pcb("ULOCKPCH", 21));
  EXPECT_EQ(rig.Main(1, 31, 4), Map({}));
}

TEST(XsrGbbm2, LaysTheLockedPcbOverTheImageOnThisDevice) {
  Rig rig(0x21, ThisDevice());
  rig.Set(SettingsOf(0x21)).Set({{kRbaStart, 1000}, {kRbaSize, 24}, {kUbaStart, 2}});
  rig.Bad(3, {1, 9}).SelectOnly({{7, 7}}).FillImageBlocks({1000, 1000});
  ASSERT_TRUE(rig.Passes());
  EXPECT_TRUE(rig.HoldsImage(1, 9, 7));
  EXPECT_TRUE(rig.HoldsImage(3, 1002, 7));
  EXPECT_EQ(rig.Main(3, 1023, 0), Twice(Pcb("LOCKPCHD", 1023)) + rig.ImagePage(1000, 0).Part(1024, 1024));
  EXPECT_EQ(rig.Main(3, 1023, 1), Twice(Map({1, 22})) + Twice(Map({})));
}

TEST(XsrGbbm2, DwordSwapReversesOnlyItsOwnPages) {
  Rig rig = Job(0x22, SmallPage8(32, 5));
  ASSERT_TRUE(rig.Passes());
  EXPECT_EQ(rig.Bytes(2, 21, 0, 0, 12), Ascii("COLUHCPK") + Hex("00 16 00 01"));
  EXPECT_EQ(rig.Spare(2, 21, 0), Hex("FEFFFFFF FFFFFFFF FF33FFCF FFFFFFFF"));
  EXPECT_TRUE(rig.HoldsImagePage(2, {30, 2}, {22, 2}));
  EXPECT_TRUE(rig.HoldsImage(2, 29, 7));
}

TEST(XsrGbbm2, PcbPagesComeFromWhereTheSettingSays) {
  const struct {
    uint32_t location, chunk_blocks, image_block;
    const char* line;
  } kCases[] = {{0, 64, 22, "m_LPCB_Location=0, Next block after UPCB#2"},
                {1, 64, 31, "m_LPCB_Location=1, Last block of device image"},
                {1, 5, 31, "m_LPCB_Location=1, Last block of device image"},
                {2, 64, 22, "m_LPCB_Location=2, Last block of device image (DLL handle)"},
                {3, 64, 22, "Error: m_LPCB_Location = 3 is larger than 2"}};
  for (const auto& c : kCases) {
    Rig rig = Job(0x1C);
    ASSERT_TRUE(rig.Set(kLpcbLocation, c.location).ChunkBlocks(c.chunk_blocks).Passes());
    EXPECT_TRUE(rig.Logged(c.line));
    const auto second_half = [&](uint32_t block) { return rig.ImagePage(block, 0).Part(1024, 1024); };
    EXPECT_EQ(rig.Main(2, 21, 0), Twice(Pcb("ULOCKPCH", 22)) + second_half(20));
    EXPECT_EQ(rig.Main(2, 22, 0), Twice(Pcb("ULOCKPCH", 21)) + second_half(21));
    EXPECT_EQ(rig.Main(2, 30, 0), Twice(Pcb("LOCKPCHD", 30)) + second_half(c.image_block));
  }
}

TEST(XsrGbbm2, TheLockedPcbIsReadIntoTheLastBlockOnlyWithinItsChunk) {
  Rig rig = Job(0x52);
  ASSERT_TRUE(rig.Set(kLpcbLocation, 1).ThenRead(2).Passes());
  EXPECT_EQ(rig.ReadBack(21, 0), rig.Page(2, 22, 0));
  EXPECT_EQ(rig.ReadBack(22, 1), Erased(2112));
  EXPECT_EQ(rig.ReadBack(31, 1), rig.Page(2, 30, 1));
  EXPECT_TRUE(rig.ChunkBlocks(5).Raises(ERR_BLOCK_MAP));
}

// ---- Partition tables ----

TEST(XsrPartitions, TheListEndsAtTheFirstMissingSetting) {
  const struct {
    sim::Settings set;
    const char* unset;
    Data table;
    const char* line;
  } kCases[] = {
      {{},
       "",
       Le32({3, 1, 2, 0, 6, 3, 0x22, 6, 1, 8, 1, 8, 12}),
       "Last partition info = 3, ID =    8, Attribute =    1, Start =    8, m_Length =    C, "},
      {{}, "Partition 2 Start", Le32({1, 1, 2, 0, 6}), "Partition info number is 1 "},
      {{},
       "Partition 1 ID",
       Le32({0}),
       "Last partition info = 0, ID =    0, Attribute =    0, Start =    0, m_Length =    0, "},
      // An empty partition costs the last one its place; a first one that counts adds none.
      {{{"Partition 2 Length", 0}}, "", Le32({2, 1, 2, 0, 6, 3, 0x22, 6, 0}), "Partition info number is 3 "},
      {{{kTableInBytes, 1}, {"Partition 1 Start", 3 * 2048}, {"Partition 1 Length", 6 * 2048 - 1}},
       "Partition 2 ID",
       Le32({1, 1, 2, 3, 5}),
       "Partition info number is 1 "},
  };
  for (const auto& c : kCases) {
    Rig rig = Job(0x3F, SmallPage8(32, 4));
    ASSERT_TRUE(rig.Set(c.set).Unset(c.unset).Passes());
    EXPECT_EQ(rig.Page(2, 30, 2), (Ascii("XSRPARTI") + Hex("00 10 01 00") + c.table).PaddedTo(528));
    EXPECT_TRUE(rig.Logged(c.line));
  }
}

TEST(XsrPartitions, ThirtyOneFillTheSector) {
  Rig rig = Job(0x40);
  ASSERT_TRUE(rig.Set(Partitions("Partition", 1, {32, {7, 1, 2, 3}})).Passes());
  EXPECT_EQ(rig.Bytes(2, 30, 0, 1024 + 8, 8), Le32({0x00011100, 31}));
  EXPECT_EQ(rig.Bytes(2, 30, 0, 1024 + 496, 24), Le32({7, 1, 2, 3}) + Ascii("XSRPARTI"));
  EXPECT_FALSE(rig.Logged("Partition info number"));
}

// ---- GBBM v2.2 ----

TEST(XsrGbbm22, WritesItsTablesWhereverTheImageEnds) {
  sim::Device device = LargePage16(32, 2);
  device.image_blocks = 29;
  Rig rig = Job(0x4D, device);
  ASSERT_TRUE(rig.Set(kUbaStart, 2).SelectOnly({{10, 10}}).ThenRead(2).Passes());
  EXPECT_TRUE(rig.HoldsImage(2, 25, 10));
  EXPECT_EQ(rig.Main(2, 23, 0), Twice(Pcb("ULOCKPCH", 24)).PaddedTo(2048));
  // The sectors without entries carry the code of those with.
  EXPECT_EQ(rig.Page(2, 23, 1), Twice(Map({12, 5, 13, 6})) + Twice(Map({})) +
                                    Twice(Twice(Hex("FFFFFFFFFF FE FFFF 66AAAAA0 FFFFFFFF"))));
  EXPECT_EQ(rig.ReadBack(15 + 4, 0), rig.Page(2, 30, 0));
}

TEST(XsrGbbm22, BigEndianExchangesTheImagesFlagWordsBeforeTheMarkCheck) {
  Rig rig = Job(0x84, LargePage8(32, 2));
  rig.PatchImage(12, 1, 2048 + 50, Hex("01 02 03 04 05 06"));
  ASSERT_TRUE(rig.Passes());
  EXPECT_EQ(rig.Page(2, 25, 1), rig.ImagePage(12, 1).With(2048 + 50, Hex("01 02 04 03 05 06")));
  EXPECT_EQ(rig.Bytes(2, 23, 1, 0, 12), Be16({0xFCFE, 1, 12, 5, 13, 6}));

  // Spare byte 5 is the mark of small pages.
  Rig small = Job(0x84, SmallPage8(32, 2));
  EXPECT_TRUE(small.PatchImage(1, 0, 512 + 5, {0}).Passes());
  EXPECT_TRUE(small.PatchImage(1, 0, 512 + 4, {0}).Raises(ERR_GENERAL));
}

TEST(XsrGbbm22, EpiaTextsAreCutOrFilledWithZeros) {
  Rig rig = Job(0x5F, LargePage8(32, 2));
  ASSERT_TRUE(rig.SetText("EPIAInf1", std::string(256, 'a')).Unset("EPIAInf2").Passes());
  const Data record = Hex("78 56 34 12 4D 00 00 00") + Filled(252, 'a') + Filled(252, 0);
  EXPECT_EQ(rig.Main(2, 24, 0), Twice(Pcb("ULOCKPCH", 23)) + Twice(record));
}

// ---- ST ----

// The loader's page has the bytes of each word exchanged.
Data Exchanged(Data bytes) {
  for (size_t at = 0; at < bytes.size(); at += 2) std::swap(bytes[at], bytes[at + 1]);
  return bytes;
}

constexpr uint32_t kLoaderBlock = 0x20000;

Rig StJob(sim::Device device) {
  const uint32_t main_bytes = device.MainBytes();
  Rig rig = Job(0x8F, std::move(device));
  rig.Set({{"ST770 Partition 1 Start", 7}, {"ST770 Partition 1 Length", 0}}).Bad(2, {4, 12, 20});
  for (uint32_t block = 0; block < 4; ++block) rig.PatchImage(block, 1, 0, Filled(main_bytes, 0));
  return rig;
}

TEST(XsrSt, PatchesTheLoadersTableForEachSocket) {
  Rig rig = StJob(LargePage16(32, 2));
  const Data table = Filled(2048, 0)
                         .With(256, Le32({4 * kLoaderBlock + 0x10}))
                         .With(288, Le32({12 * kLoaderBlock}))
                         .With(352, Le32({4 * kLoaderBlock}));  // behind the end
  rig.PatchImage(0, 1, 0, Exchanged(table))
      .PatchImage(2, 1, 256, Exchanged(Le32({10 * kLoaderBlock - 2048})));
  ASSERT_TRUE(rig.Passes());

  const Data patched = table.With(16, Le32({5}))
                           .With(256, Le32({5 * kLoaderBlock + 0x10}))
                           .With(288, Le32({25 * kLoaderBlock}));
  EXPECT_EQ(Exchanged(rig.Page(2, 0, 1)), patched + Hex("FFFF AA9A55").PaddedTo(64));
  EXPECT_EQ(Exchanged(rig.Main(2, 2, 1)), Filled(2048, 0).With(256, Le32({23 * kLoaderBlock - 2048})));
  EXPECT_EQ(Exchanged(rig.Main(1, 0, 1)), table.With(16, Le32({4})));

  rig.PatchImage(0, 1, 256, Exchanged(Le32({5 * kLoaderBlock})));
  EXPECT_TRUE(rig.Raises(ERR_BLOCK_MAP, "X-Loader address 0xA0000"));
}

TEST(XsrSt, TheLoadersTableEndsWithASmallPage) {
  Rig rig = StJob(SmallPage8(32, 2));
  for (uint32_t at = 256; at < 512; at += 32) rig.PatchImage(0, 1, at, Exchanged(Le32({4 * kLoaderBlock})));
  ASSERT_TRUE(rig.PatchImage(0, 1, 512, Filled(4, 0x11)).Set(kCheckMarks, 0).Passes());
  EXPECT_EQ(Exchanged(rig.Bytes(2, 0, 1, 480, 4)), Le32({5 * kLoaderBlock}));
}

TEST(XsrSt, BlocksWithoutAPlaceAreNeitherWrittenNorRead) {
  Rig rig = StJob(LargePage16(32, 2));
  ASSERT_TRUE(rig.Set("ST770 Partition 0 Length", 5).Bad(2, {7, 12}).Bad(3, {7}).ThenRead(2).Passes());
  EXPECT_TRUE(rig.HoldsImage(2, 4, 4));
  EXPECT_TRUE(rig.IsErased(2, 5));
  EXPECT_TRUE(rig.HoldsImage(2, 29, 7));
  EXPECT_FALSE(rig.Selected(26));
  EXPECT_TRUE(rig.Selected(26, BLOCK_LIST_ERASE));
  EXPECT_EQ(rig.ReadBack(6, 0), Erased(2112));
  EXPECT_EQ(rig.ReadBack(12, 0), rig.ImagePage(12, 0));
  EXPECT_EQ(rig.ReadBack(25, 0), rig.Page(2, 30, 0));
}

// ---- Three partitions ----

TEST(XsrThreePartitions, EachHasItsOwnReservoir) {
  Rig rig(0x4B, ThisDevice());
  rig.OnlySockets({2}).Bad(2, {100, 300, 504, 1023}).SelectOnly({{0, 0}, {100, 100}, {300, 300}});
  ASSERT_TRUE(rig.Steps({Step::kProgram}).Passes());
  EXPECT_TRUE(rig.Logged("Skt2 bad blocks= < 0> 100, 300, 504, 1023,"));
  EXPECT_TRUE(rig.HoldsImage(2, 0, 0));
  EXPECT_TRUE(rig.HoldsImage(2, 250, 100));
  EXPECT_TRUE(rig.HoldsImage(2, 507, 300));
  EXPECT_EQ(rig.Bytes(2, 248, 1, 0, 512), Map({100, 2}));
  EXPECT_EQ(rig.Bytes(2, 505, 1, 0, 512), Map({300, 3}));
  EXPECT_EQ(rig.Main(2, 1022, 0), Twice(Pcb("LOCKPCHD", 1022)) +
                                      Twice(Sector(Ascii("XSRPARTI") + Le32({0x11000, 1, 8, 1, 512, 499}))));
}

// Partition 0 spans blocks 4 to 1023, with special blocks 1001 to 1003 and replacements from 1003 on.
TEST(XsrThreePartitions, AReadLeavesTheReservoirsRestErased) {
  for (const sim::FpgaKind fpga : {kStandardFpga, kAcceleratedFpga}) {
    Rig rig(0x4B, LargePage16(2060, 16, 200));
    rig.Fpga(fpga).OnlySockets({2}).Bad(2, {100, 101}).SelectOnly({{0, 4}, {100, 101}}).ThenRead(2);
    ASSERT_TRUE(rig.Passes());
    EXPECT_TRUE(rig.HoldsImage(2, 1003, 100, 2));
    EXPECT_EQ(rig.ReadBack(101, 0), rig.ImagePage(101, 0));
    EXPECT_EQ(rig.ReadBack(1003, 0), rig.Page(2, 1023, 0));
    EXPECT_EQ(rig.ReadBack(1004, 0), Erased(2112));
    EXPECT_EQ(rig.ReadBack(2028, 15), Erased(2112));
    EXPECT_EQ(rig.ReadBack(2025, 1), rig.Page(2, 2025, 1));
  }
}

}  // namespace
