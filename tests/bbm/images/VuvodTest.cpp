#include "tests/support/KnownGoodJobs.h"

namespace {

constexpr uint32_t kId = 0x98;
constexpr char kHeaderLimit[] = "VUVOD: Max BB in Header Area";

const sim::Settings kTwoPartitions = {{"VUVOD: Filesystem 1st Partition Blocks", 4u},
                                      {"VUVOD: Filesystem 2nd Partition Start Block", 22u},
                                      {"VUVOD: Filesystem 2nd Partition Blocks", 3u}};

const KnownGoodJobs kJobs({
    {.id = kId,
     .device = LargePage16(40, 3),
     .settings = kTwoPartitions,
     .bad = {{1, {5, 17}}, {3, {4, 6, 22}}, {4, {19}}}},
    {.id = kId,
     .settings = {{kHeaderLimit, 1u}, {"bad block detection", 2u}},
     .bad = {{1, {2, 17}}, {3, {5, 6, 20}}, {4, {3}}}},
});

Data Swapped(Data bytes) {
  for (size_t at = 0; at < bytes.size(); at += 2) std::swap(bytes[at], bytes[at + 1]);
  return bytes;
}

TEST(Vuvod, HeaderBlocksLocateTheBootCodeAndListBadBlocks) {
  const Data image = Filled(2048, 0x00).With(4, Hex("01020304")).With(1000, {0x80}).PaddedTo(2112);
  const Data header = image.With(0, Hex("FC60FFFF"))
                          .With(16, Le32({128, 3, 4, 6, 8, 9}))
                          .With(2056, Hex("EC02"))
                          .With(2072, Hex("831D"))
                          .With(2088, Hex("0000"))
                          .With(2104, Hex("9A1E"));
  const Data bitmap = Filled(2048, 0x00)
                          .With(0, {0xA0})
                          .With(12, {0x10})
                          .PaddedTo(2112)
                          .With(2056, Hex("CC00"))
                          .With(2072, Hex("0000"))
                          .With(2088, Hex("0000"))
                          .With(2104, Hex("0000"));
  for (const sim::Device& device : {LargePage8(128, 3), LargePage16(128, 3)}) {
    const auto stored = [&](const Data& page) { return device.width == 16 ? Swapped(page) : page; };
    Rig rig(kId, device);
    rig.SelectOnly({{0, 16}}).PatchImage(3, 0, 0, stored(image)).Bad(1, {5, 7, 100});
    ASSERT_TRUE(rig.Passes());
    EXPECT_EQ(rig.Page(1, 3, 0), stored(header));
    EXPECT_EQ(rig.Page(1, 3, 1), stored(bitmap));
    EXPECT_TRUE(rig.HoldsImagePage(1, {3, 2}, {3, 2}));
    EXPECT_TRUE(rig.HoldsImage(1, 8, 6, 2));
    EXPECT_TRUE(rig.IsErased(1, 10));
    EXPECT_TRUE(rig.HoldsImage(1, 16, 16));
  }
}

TEST(Vuvod, EachAreaHasItsOwnLimit) {
  Rig rig(kId, SmallPage8(64, 2, 10));
  rig.Set(kTwoPartitions)
      .Bad({{1, {17, 18, 23}}, {2, {16, 17, 21}}, {3, {4, 5, 6, 7, 8, 9, 10, 11, 15}}, {4, {3}}});
  EXPECT_TRUE(rig.FailsOnly({2, 3, 4}));
  EXPECT_TRUE(rig.Logged("bad blocks(3) within FS partition(0) on DUT2, only #2 BB allowed"));
  EXPECT_TRUE(rig.Logged("bad blocks(9) within boot code copy area on DUT3, only #8 BB allowed"));
  EXPECT_TRUE(rig.Logged("bad blocks(1) within header copy area on DUT4, only #0 BB allowed"));
  EXPECT_TRUE(rig.HoldsImage(1, 19, 17, 3));
  EXPECT_TRUE(rig.HoldsImage(1, 24, 23, 2));
  EXPECT_TRUE(rig.IsErased(1, 26));

  Rig beyond_bitmap(kId, SmallPage8(4100, 2));
  beyond_bitmap.OnlySockets({1, 2}).SelectOnly({{0, 0}}).Steps({Step::kProgram});
  EXPECT_TRUE(beyond_bitmap.Bad({{1, {4096}}, {2, {4095}}}).FailsOnly({1}));
}

TEST(Vuvod, ABadHeaderBlockIsLeftOut) {
  Rig rig(kId, LargePage8(32, 3));
  rig.Set(kHeaderLimit, 1).Bad(1, {2});
  ASSERT_TRUE(rig.Passes());
  EXPECT_TRUE(rig.IsUntouchedBad(1, 2));
  EXPECT_EQ(rig.Bytes(2, 2, 0, 20, 4), Le32({2}));
  EXPECT_TRUE(rig.HoldsImagePage(2, {2, 2}, {2, 2}));

  // Its zeroed spare area holds the right codes for a bitmap that lists every block.
  Rig again(kId, LargePage8(32, 3));
  again.Set(kHeaderLimit, 1).Set("bad block detection", 2).OnlySockets({1}).Carry(1, rig, 1);
  EXPECT_TRUE(again.Passes());
  EXPECT_TRUE(again.Logged("Skt1 bad blocks= < 1> 2,"));
}

TEST(Vuvod, ReadsItsBitmapsBack) {
  for (const sim::Device& device : {SmallPage8(30, 2), LargePage16(30, 2)}) {
    Rig first(kId, device);
    ASSERT_TRUE(first.Set("bad block detection", 2).Bad(1, {7, 29}).Passes());
    EXPECT_TRUE(first.Logged("BB_TableAnalyzeResult ECC mismatch!"));

    // Socket 2 has copies of the bitmaps and no marks.
    Rig again(kId, device);
    again.Set("bad block detection", 2).OnlySockets({1, 2}).Carry(1, first, 1);
    for (const uint32_t block : {0, 1, 2, 3}) again.Preset(2, block, 1, 0, first.Page(1, block, 1));
    ASSERT_TRUE(again.Passes());
    EXPECT_TRUE(again.Logged("Skt2 bad blocks= < 2> 7, 29,"));
    EXPECT_TRUE(again.HoldsImage(2, 8, 7));

    again.Steps({}).Preset(2, 3, 1, 100, {0x01});
    EXPECT_TRUE(again.Logged("Skt2 bad blocks= < 0>"));
  }

  // The bitmap of a larger device.
  Rig larger(kId, SmallPage8(32, 2));
  Rig rig(kId, SmallPage8(30, 2));
  larger.Bad(1, {7, 31});
  for (const uint32_t block : {0, 1, 2, 3}) rig.Preset(1, block, 1, 0, larger.Page(1, block, 1));
  EXPECT_TRUE(rig.Set("bad block detection", 1).OnlySockets({1}).Logged("Skt1 bad blocks= < 1> 7,"));
}

TEST(Vuvod, RefusesWhatCannotBeLaidOut) {
  const std::pair<sim::Settings, const char*> kCases[] = {
      {{{kHeaderLimit, 3u}}, "Too many BB allowed in header area!"},
      {{{"VUVOD: Header Copies", 0u}}, "Too many BB allowed in header area!"},
      {{{"VUVOD: Filesystem 2nd Partition Start Block", 20u}}, "FS partition settings overlapped!"},
      {{{"VUVOD: Filesystem Start Block", 7u}}, "Filesystem start block error"},
      {{{"VUVOD: Filesystem Start Block", 33u}}, "Filesystem start block error"},
      {{{"VUVOD: Boot Code Blocks", 0x40000000u}}, "Filesystem start block error"},
  };
  for (const auto& [settings, message] : kCases) {
    EXPECT_TRUE(Rig(kId, SmallPage8(32, 2)).Set(settings).Raises(ERR_GENERAL, message));
  }
  EXPECT_TRUE(Rig(kId, Nand(32, 2, 2080, 32, 8)).Raises(ERR_CONFIG));
}

}  // namespace
