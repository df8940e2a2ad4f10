/*
 * Checks two schemes that lay out partitions and write a table of bad blocks with two bits per
 * block, both on the chips and as a later read returns it. The first scheme puts the table into
 * one partition; the second gives each partition a style that decides how bad blocks are skipped
 * and whether a table goes there. Helpers turn partition lists into numbered settings and
 * recompute the check codes independently, so the expected bytes need not come from the scheme.
 * The last tests feed programmed tables to a second rig, which has to find the bad blocks from
 * them alone.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/bbm/partition/LeftOutBlocks.h"
#include "tests/bbm/partition/MultiPartitionSettings.h"
#include "tests/support/KnownGoodJobs.h"

namespace {

using namespace multi_partition;
using AlgorithmTypes::BB_CHECK;

constexpr uint32_t kNfc = 0xA0;
constexpr uint32_t kMixed = 0x9C;
// A flag in the same number as the style. It takes the partition's spare blocks out of the image,
// so later partitions start at lower image blocks, while the device blocks stay as they are.
constexpr uint32_t kNoPadding = 0x80;

struct Styled {
  // First block, last block and number of data blocks: {8, 11, 3} has one spare.
  Range range;
  uint32_t style;  // with kNoPadding
};

sim::Settings Mixed(const std::vector<Styled>& partitions) {
  sim::Settings settings;
  uint32_t number = 1;
  for (const auto& [range, style] : partitions) {
    // The low half carries style and flag, the high half the limit of bad blocks. 0xFFFF there
    // means no limit is given, and one is derived from the partition's size.
    settings["QMP Partition " + std::to_string(number) + " Attribute"] = 0xFFFF0000 | style;
    // The settings go in and come back extended, which keeps the attribute just set and the
    // earlier partitions. Numbers start at 1 here, but at 0 in the scheme's log.
    settings = Numbered("QMP", number++, {range}, settings);
  }
  return settings;
}

Rig MixedJob(const std::vector<Styled>& partitions, sim::Device device = LargePage8(32, 2)) {
  Rig rig(kMixed, device);
  rig.Set(Mixed(partitions));
  return rig;
}

// The `count` symbols of `bits` bits in a stream that has the low bits first, and zeros behind its end.
std::vector<uint32_t> Symbols(const Data& stream, uint32_t bits, uint32_t count) {
  std::vector<uint32_t> symbols(count);
  for (uint32_t at = 0; at < 8 * stream.size(); ++at) {
    // Bit `at` of the stream becomes bit at % bits of symbol at / bits. A count too small for the
    // stream makes at() throw; one with room to spare leaves zeros in the last symbol.
    symbols.at(at / bits) |= (stream[at / 8] >> at % 8 & 1) << at % bits;
  }
  return symbols;
}

// Whether the word, highest power first, vanishes at alpha^1 to alpha^8.
bool IsCodeWord(std::vector<uint32_t> word, const std::vector<uint32_t>& checks, uint32_t polynomial) {
  // The check symbols have to follow the data with the highest power first; a caller whose scheme
  // stores them the other way round reverses them beforehand.
  word.insert(word.end(), checks.begin(), checks.end());
  for (uint32_t root = 1; root <= 8; ++root) {
    uint32_t value = 0;
    for (const uint32_t symbol : word) {
      // Each pass multiplies by alpha. If the shift sets the polynomial's top bit, the exclusive
      // or clears it and gives the smaller number; otherwise it would set that bit and give the
      // larger. With 0x211, 0x100 becomes 0x200 and then 0x011, while 0x080 stays at 0x100.
      for (uint32_t i = 0; i < root; ++i) value = std::min(value << 1, (value << 1) ^ polynomial);
      value ^= symbol;
    }
    if (value != 0) return false;
  }
  return true;
}

const KnownGoodJobs kJobs({
    {.id = kMixed,
     .device = LargePage8(32, 2),
     .settings = Mixed({{{0, 7, 4}, 1}, {{8, 11, 3}, 0}, {{28, 31, 2}, 2}})},
    {.id = kNfc, .device = LargePage16(32, 2), .settings = Sixteen({{0, 11, 8}, {16, 23, 2}})},
});

// ---- The controller's table ----

TEST(NfcTable, ReplacesPage0InTheLastUsedPartitionOnly) {
  Rig rig(kNfc, LargePage8(32, 2));
  // The last partition is the last in the list, not the highest on the device: the table goes to
  // 4-9 and leaves 20-23 alone. Socket 1's bad block 5 puts the second copy in block 6.
  rig.Set(Sixteen({{0, 3, 2}, {20, 23, 2}, {}, {4, 9, 2}})).Bad(1, {5, 10}).Bad(3, {0, 5, 10});
  ASSERT_TRUE(rig.FailsOnly({3}));
  const Data no_bad = (Erased(512) + Ascii("Bbt0") + Hex("01 FFFF C87CA1ACF5D962B7EB")).PaddedTo(2112);
  EXPECT_EQ(rig.Page(2, 4, 0), no_bad);
  EXPECT_EQ(rig.Page(2, 5, 0), no_bad);
  // Block b has bits 2 * (b % 4) and the next one in byte b / 4, cleared when it is bad. Block 5
  // turns byte 1 into F3, block 10 turns byte 2 into CF.
  EXPECT_EQ(rig.Bytes(1, 6, 0, 0, 4), Hex("FF F3 CF FF"));
  EXPECT_TRUE(rig.Printed("ECC for Socket# 3: 7A 0B 7B FC 7E 52 7D C9 55 \n"));
  EXPECT_TRUE(rig.HoldsImagePage(1, {6, 1}, {5, 1}));
  EXPECT_TRUE(rig.HoldsImage(1, 20, 20, 2));
  EXPECT_EQ(rig.Page(1, 10, 1), Filled(2112, 0));

  // A single partition gets no table, so its image blocks arrive whole, page 0 included.
  EXPECT_TRUE(rig.Set(Sixteen({{0, 3, 2}})).HoldsImage(1, 0, 0, 2));
}

// Bad blocks are filled with zeros, so a read of a block that no partition maps would show it.
TEST(NfcTable, ReadsBackWhatItProgrammedAndLeavesTheRestErased) {
  for (const sim::FpgaKind fpga : {kStandardFpga, kAcceleratedFpga}) {
    Rig rig(kNfc, LargePage8(32, 2));
    rig.Fpga(fpga).Set(Sixteen({{0, 3, 2}, {20, 23, 2}})).Bad(1, {1, 5, 10}).Bad(2, {21}).ThenRead(1);
    ASSERT_TRUE(rig.Passes());
    EXPECT_EQ(rig.Page(1, 5, 0), Filled(2112, 0));
    EXPECT_EQ(rig.ReadBack(0, 0), rig.ImagePage(0, 0));
    EXPECT_EQ(rig.ReadBack(1, 1), rig.ImagePage(1, 1));
    // Both data blocks of the partition return the same table in page 0, with blocks 1, 5 and 10
    // marked. Page 1 still comes from the image.
    const Data table = rig.ReadBack(20, 0);
    EXPECT_EQ(table.Part(0, 519), Hex("F3 F3 CF") + Erased(509) + Ascii("Bbt0") + Hex("01 FFFF"));
    EXPECT_EQ(table.Part(528), Erased(2112 - 528));
    EXPECT_EQ(rig.ReadBack(21, 0), table);
    EXPECT_EQ(rig.ReadBack(21, 1), rig.ImagePage(21, 1));
    for (const uint32_t unmapped : {4, 5, 10, 19, 24, 31}) EXPECT_EQ(rig.ReadBack(unmapped, 0), Erased(2112));
  }
}

TEST(NfcTable, On16BitsExchangesTheSignatureAndEndsAtBlock2047) {
  Rig rig(kNfc, LargePage16(2060, 2));
  // 512 bytes at four blocks each end with block 2047, in the top bits of byte 511. Blocks 2048
  // and 2059 are bad too but have no place in the table. Socket 2 has no good block left in the
  // table's partition.
  rig.Set(Sixteen({{0, 3, 1}, {4, 7, 1}})).Bad(1, {2047, 2048, 2059}).Bad(2, {4, 5, 6, 7});
  ASSERT_TRUE(rig.FailsOnly({2}));
  Data sector = rig.Bytes(1, 4, 0, 0, 528);
  EXPECT_EQ(sector.Part(0, 519), Erased(511) + Hex("3F 62423074 FF01FF"));
  // The code is computed over inverted bits. 519 bytes make 462 symbols of 9 bits, the last filled
  // up with zeros, and 9 check bytes make the other 8.
  for (uint8_t& byte : sector) byte = ~byte;
  EXPECT_TRUE(IsCodeWord(Symbols(sector.Part(0, 519), 9, 462), Symbols(sector.Part(519), 9, 8), 0x211));
}

TEST(NfcTable, ASocketThatRunsOffTheDeviceFailsAlone) {
  Rig rig(kNfc, LargePage8(32, 2));
  // Two data blocks in 30-31 leave no spare, so a bad block 30 would push the second one to block
  // 32.
  EXPECT_TRUE(rig.Set(Sixteen({{0, 3, 1}, {30, 31, 2}})).Bad(2, {30}).FailsOnly({2}));
}

// ---- Mixed styles ----

TEST(MixedStyle, EachStylePlacesItsBlocksItsOwnWay) {
  Rig rig = MixedJob({{{0, 7, 4}, 1 | kNoPadding}, {{8, 11, 3}, 0}, {{12, 19, 2}, 1}, {{28, 31, 2}, 2}});
  // Partition 2 starts at image block 4, as partition 1 leaves out four spares. Style 0 does not
  // move data: bad block 9 just loses its image block and 10 keeps the next one. Style 1 moves
  // everything behind a bad block up. Style 2 works down from the end, so bad block 31 puts the
  // table in 30 and its mirror in 29, even though 30-31 are deselected.
  rig.Bad(1, {2, 9, 12, 31}).ChunkBlocks(3).Deselect({{30, 31}});
  ASSERT_TRUE(rig.Passes());
  EXPECT_TRUE(rig.HoldsImage(1, 0, 0, 2));
  EXPECT_TRUE(rig.HoldsImage(1, 3, 2, 2));
  EXPECT_TRUE(rig.HoldsImage(2, 8, 4, 3));
  EXPECT_TRUE(rig.IsUntouchedBad(1, 9));
  EXPECT_TRUE(rig.HoldsImage(1, 10, 6));
  EXPECT_TRUE(rig.HoldsImage(1, 13, 8, 2));
  EXPECT_TRUE(rig.HoldsImagePage(1, {30, 1}, {31, 1}));
  EXPECT_TRUE(rig.HoldsImagePage(1, {29, 1}, {30, 1}));
  EXPECT_EQ(rig.Bytes(1, 30, 0, 514, 4), Ascii("Bbt0"));
  EXPECT_EQ(rig.Bytes(1, 29, 0, 514, 4), Ascii("1tbB"));
  EXPECT_TRUE(rig.Logged("BB Mark Location = #49, m_bbmarkmask = 0xFF00"));
}

// Logical 4-7 and 11-27 are in no partition, and the first of them would read image block 3 from block 4.
TEST(MixedStyle, ReadsBackWhatItProgrammedAndLeavesTheRestErased) {
  for (const sim::FpgaKind fpga : {kStandardFpga, kAcceleratedFpga}) {
    Rig rig = MixedJob({{{0, 7, 4}, 1}, {{8, 11, 3}, 0}, {{28, 31, 2}, 2}});
    rig.Fpga(fpga).Bad(1, {2, 9, 31}).Bad(2, {8}).ThenRead(1);
    ASSERT_TRUE(rig.Passes());
    EXPECT_TRUE(rig.HoldsImage(1, 4, 3));
    EXPECT_EQ(rig.ReadBack(3, 1), rig.ImagePage(3, 1));
    EXPECT_EQ(rig.ReadBack(10, 1), rig.ImagePage(10, 1));
    EXPECT_EQ(rig.ReadBack(31, 1), rig.ImagePage(31, 1));
    // A read goes by logical block: 31 and 30 return the table and its mirror as if no block were
    // bad, though they lie in 30 and 29.
    EXPECT_EQ(rig.ReadBack(31, 0).Part(514, 4), Ascii("Bbt0"));
    EXPECT_EQ(rig.ReadBack(30, 0).Part(514, 4), Ascii("1tbB"));
    for (const uint32_t unmapped : {4, 7, 11, 27}) EXPECT_EQ(rig.ReadBack(unmapped, 0), Erased(2112));
  }
}

// A partition that may have more bad blocks than spares pushes its last block off the device.
TEST(MixedStyle, ABlockPushedOffTheDeviceIsLeftOutWhileErasedAndFailsOnlyItsSocketOtherwise) {
  const auto job = [] {
    Rig rig = MixedJob({{{0, 7, 4}, 1}, {{30, 31, 2}, 1}});
    // Without this setting a partition of two blocks with two data blocks would allow no bad
    // block, and socket 1 would fail on the count before any block was pushed to 32.
    rig.Set("QMP Partition 2 maxBB", 1).Bad(1, {30}).Bad(2, {3});
    return rig;
  };
  Rig with_data = job();
  EXPECT_TRUE(with_data.FailsOnly({1}));
  EXPECT_TRUE(FailsForNoRoom(with_data, 1, 31));
  EXPECT_TRUE(with_data.HoldsImage(2, 0, 0, 3));
  EXPECT_TRUE(with_data.HoldsImage(2, 4, 3));
  EXPECT_TRUE(with_data.HoldsImage(2, 30, 30, 2));

  Rig erased = ErasedAsDeselected(job, {31, 31}, 1);
  EXPECT_TRUE(erased.HoldsImage(1, 31, 30));
  EXPECT_EQ(erased.ReadBack(30, 1), erased.ImagePage(30, 1));
  EXPECT_EQ(erased.ReadBack(31, 0), Erased(2112));
}

TEST(MixedStyle, StyleAndLimitComeFromSettingsOrAttribute) {
  // The settings for style and limit win over the attribute, unless the style is kUnused. Without
  // a limit, style 1 allows the spares, 10 - 6 = 4, style 0 allows 9 and style 3 allows 8. In
  // 0x50082 the limit is 5, the flag 0x80 and the style 2; a style setting of 0 drops the flag as
  // well.
  const struct {
    sim::Settings settings;
    const char* logged;
  } cases[] = {
      {{}, "style = 0x1, maxBB = #4"},
      {{{"QMP Partition 1 Attribute", 0xFFFFFFFFu}}, "style = 0x1, maxBB = #4"},
      {{{"QMP Partition 1 Attribute", 0x50082u}, {"QMP Partition 1 Style", kUnused}},
       "NO PADDING style = 0x2, maxBB = #5"},
      {{{"QMP Partition 1 Attribute", 0xFFFF0081u}, {"QMP Partition 1 Style", 0u}},
       "style = 0x0, maxBB = #9"},
      {{{"QMP Partition 1 Style", 3u}}, "style = 0x3, maxBB = #8"},
      {{{"QMP Partition 1 Attribute", 0x50001u}, {"QMP Partition 1 maxBB", 7u}}, "style = 0x1, maxBB = #7"},
  };
  for (const auto& [settings, logged] : cases) {
    Rig rig(kMixed, LargePage8(32, 2));
    rig.Set(Numbered("QMP", 1, {{10, 19, 6}}, settings)).Steps({});
    EXPECT_TRUE(rig.Logged("Partition#0: start = 0xA, end = 0x13, length = 0x6, (datafile start = #10) " +
                           std::string(logged) + " [IN BLOCK]"));
  }
}

// Partition 1 may have more bad blocks than spares: on socket 2 its image block 2 moves onto block 5, where
// partition 2's first one lies; on socket 3 onto block 4, which no other takes.
TEST(MixedStyle, FailsASocketOverItsLimitOrWhoseMovedBlockMeetsAnother) {
  const auto job = [] {
    Rig rig = MixedJob({{{0, 3, 3}, 1}, {{5, 9, 4}, 1}});
    rig.Set("QMP Partition 1 maxBB", 3).Bad(2, {1, 2, 3}).Bad(3, {1, 2});
    return rig;
  };
  Rig rig = job();
  // Blocks 5 and 9 are two bad blocks in a partition with one spare, which fails in the check.
  // Socket 2 passes its own limit of 3 and fails only because image block 2 has data.
  rig.Bad(1, {5, 9});
  EXPECT_TRUE(rig.FailsOnly({1, 2}));
  EXPECT_TRUE(rig.Fails(1, BB_CHECK));
  EXPECT_TRUE(rig.Logged("There are too many bad blocks(2) in partition#1 on DUT3, only #1 BB allowed"));
  EXPECT_TRUE(FailsForNoRoom(rig, 2, 2));
  EXPECT_TRUE(rig.HoldsImage(3, 3, 1, 2));
  EXPECT_TRUE(rig.HoldsImage(3, 5, 5, 4));
  EXPECT_TRUE(rig.StopOnFailure().Raises(ERR_GENERAL, "unexpected number or position"));

  Rig erased = ErasedAsDeselected(job, {2, 2}, 2);
  EXPECT_TRUE(erased.HoldsImage(2, 4, 1));
  EXPECT_TRUE(erased.HoldsImage(2, 5, 5, 4));
  // Logical block 2 still leads to block 5, so the read returns the page that partition 2 wrote
  // there.
  EXPECT_EQ(erased.ReadBack(2, 1), erased.ImagePage(5, 1));
}

// Partition 1 leaves out its spares, so partition 2's image blocks 6 and 7 lie at home in blocks 10 and 11,
// which partition 3 holds at home as well.
TEST(MixedStyle, FailsEverySocketWherePartitionsMeetAtHome) {
  Rig rig = MixedJob({{{0, 7, 4}, 1 | kNoPadding}, {{8, 11, 4}, 1}, {{10, 11, 2}, 2}});
  // No socket has a bad block here: the settings alone make the partitions meet, so all four fail
  // in the check and not while programming.
  for (const uint32_t socket : {1, 2, 3, 4}) EXPECT_TRUE(rig.Fails(socket, BB_CHECK));
  EXPECT_TRUE(rig.Logged("Two partitions need block#10 on DUT0"));
}

TEST(MixedStyle, Refusals) {
  // Blocks end at 31 on this device, and style 4 is the first beyond the known 0 to 3.
  EXPECT_TRUE(MixedJob({{{0, 33, 3}, 1}}).Raises(ERR_GENERAL, "Partition End Address exceeds device size."));
  EXPECT_TRUE(MixedJob({{{0, 7, 3}, 4}}).Raises(ERR_BLOCK_MAP));
  EXPECT_TRUE(MixedJob({{{0, 7, 3}, 3}}, Nand(32, 2, 512, 8, 8)).Raises(ERR_GENERAL, "page is too small"));
  EXPECT_TRUE(Rig(kNfc, Nand(32, 2, 512, 8, 8))
                  .Set(Sixteen({{0, 3, 1}, {4, 7, 1}}))
                  .Raises(ERR_GENERAL, "page is too small"));
}

TEST(MixedStyle, TheTableGoesFirstOnlyWhenBlock0IsProgrammedToo) {
  Rig rig = MixedJob({{{0, 7, 2}, 1}, {{30, 31, 2}, 3}});
  // The failure in block 1 stops the run, and what socket 2 holds by then shows the order: the
  // table in 31 is written, block 0 is not.
  rig.StopOnFailure().Socket(1).fail_program = {{1, 0}};
  EXPECT_EQ(rig.Bytes(2, 31, 0, 514, 4), Ascii("Bbt0"));
  EXPECT_TRUE(rig.IsErased(2, 0));

  // The failure has to be taken back, since the two runs below must pass.
  rig.Deselect({{0, 0}}).Socket(1).fail_program = {};
  for (const uint32_t first_block : {0, 2}) {
    ASSERT_TRUE(rig.Set("QMP Partition 1 Start", first_block).Passes());
    EXPECT_EQ(rig.Bytes(2, 31, 0, 514, 4), Ascii("Bbt0"));
    EXPECT_TRUE(rig.IsErased(2, 0));
  }
}

TEST(MixedStyle, RaisesWhenTheHostDoesNotDeliverTheExchangedPage) {
  Rig rig = MixedJob({{{0, 7, 2}, 1}, {{32, 32, 1}, 3}}, SmallPage8(32, 2));  // the host ends at block 31
  EXPECT_FALSE(rig.Start().Call([] {
    // The scheme is set up for 33 blocks and so takes the partition in block 32, which the host's
    // data does not reach.
    ImagePageInfo no_chunk;
    InitializedScheme(33, 2)->PageDataGet(0, 0, no_chunk);
  }));
  EXPECT_TRUE(rig.Raises(ERR_CONFIG, "ImageBufGet Failed"));
}

TEST(MixedStyle, TableSectorsAreLaidOverTheImagePage) {
  Rig rig = MixedJob({{{2058, 2059, 2}, 3}}, LargePage8(2060, 2));
  ASSERT_TRUE(rig.Set("QMP Partition 1 maxBB", 1).Bad(1, {5, 2050, 2058}).Passes());
  const Data all_good = Hex("3F2756F529D861D99D14");
  const Data found = rig.Page(1, 2059, 0);
  // Taken from the page under test, so the comparison below says nothing about these 10 bytes; the
  // code word check at the end does.
  const Data second_checks = found.Part(528 + 518, 10);
  Data expected = rig.ImagePage(2059, 0);
  for (uint32_t at = 0; at < 2112; at += 528) {
    expected = expected.With(at, Erased(512)).With(at + 518, all_good);
  }
  // Only bytes 512 and 513 of the first sector stay from the image. The second sector covers
  // blocks from 2048 on: 2050 and 2058 clear bits in its bytes 0 and 2.
  expected = expected.With(1, {0xF3}).With(514, Ascii("Bbt0") + Hex("5B021C8015C949BEE963"));
  EXPECT_EQ(found,
            expected.With(528, Hex("CF FF CF")).With(528 + 512, {0x01}).With(528 + 518, second_checks));

  std::vector<uint32_t> checks = Symbols(second_checks, 10, 8);
  // The scheme stores the lowest power first. The 512 data bytes are symbols of their own here, in
  // a field of 10-bit numbers, and 10 bytes hold the 8 check symbols.
  std::ranges::reverse(checks);
  EXPECT_TRUE(IsCodeWord(Symbols(found.Part(528, 512), 8, 512), checks, 0x409));
  EXPECT_TRUE(rig.IsUntouchedBad(1, 2058));
}

TEST(MixedStyle, On16BitsTheTableIsComposedInTheDevicesByteOrder) {
  Rig rig = MixedJob({{{31, 31, 1}, 3}}, LargePage16(32, 2));
  ASSERT_TRUE(rig.Bad(1, {5}).Passes());
  // The bits of block 5 belong in byte 1 and appear in byte 0, as the two bytes of each word are
  // exchanged, signature and check bytes included.
  EXPECT_EQ(rig.Bytes(1, 31, 0, 0, 2), Hex("F3 FF"));
  EXPECT_EQ(rig.Bytes(1, 31, 0, 514, 14), Ascii("bB0t") + Hex("025B 801C C915 BE49 63E9"));
}

// A device that has nothing but these blocks of the one that `writer` programmed: no factory marks.
Rig Reader(Rig& writer, const std::vector<uint32_t>& blocks) {
  Rig reader(writer.job());
  // With no steps and no bad blocks of its own, the reader can learn of bad blocks only from the
  // table pages preset below.
  reader.Bad(1, {}).Set("bad block detection", 1).Steps({});
  for (const uint32_t block : blocks) {
    for (const uint32_t page : {0, 1}) reader.Preset(1, block, page, 0, writer.Page(1, block, page));
  }
  return reader;
}

TEST(MixedStyle, ReadsItsTableBackEvenWhereBadBlocksPushedIt) {
  for (const sim::Device& device : {LargePage8(32, 2), LargePage16(32, 2)}) {
    for (const bool byte_swap : {true, false}) {
      // One data block and three spares: with 31 and 30 bad, the table lies in 29, and the reader
      // has to find it there without knowing why.
      Rig writer = MixedJob({{{0, 7, 2}, 1}, {{28, 31, 1}, 2}}, device);
      ASSERT_TRUE(writer.OnlySockets({1}).ByteSwap(byte_swap).Bad(1, {1, 30, 31}).Passes());
      Rig reader = Reader(writer, {29});
      EXPECT_TRUE(reader.Passes());
      EXPECT_TRUE(reader.Logged("Skt1 bad blocks= < 3> 1, 30, 31,"));
    }
  }
}

TEST(MixedStyle, TrustsOnlyATableOfWhichEverySectorIsIntact) {
  // Two sectors a page and two pages a table; the last sector lies beyond the device.
  Rig writer = MixedJob({{{4098, 4099, 2}, 3}}, Nand(4100, 2, 1024, 32, 8));
  ASSERT_TRUE(writer.OnlySockets({1}).Bad(1, {5, 2050, 4097}).Steps({Step::kProgram}).Passes());
  const struct {
    // Sectors are 528 bytes, and each may come from either copy. In the first case the copies are
    // damaged in different sectors, and the other flip hits the unused fourth. In the second and
    // third, one sector is damaged in both copies, in its data, check bytes or signature, so the
    // socket fails.
    std::vector<sim::BitFlip> damage;
    bool readable;
  } cases[] = {
      {{{{4098, 0}, 528 + 9, 1}, {{4099, 1}, 9, 1}, {{4098, 1}, 528 + 9, 1}}, true},
      {{{{4098, 0}, 528 + 9, 1}, {{4099, 0}, 528 + 520, 1}}, false},
      {{{{4098, 0}, 9, 1}, {{4099, 0}, 514, 1}}, false},
  };
  for (const auto& [damage, readable] : cases) {
    Rig reader = Reader(writer, {4098, 4099});
    reader.Socket(1).flip_bits = damage;
    EXPECT_TRUE(readable ? reader.Logged("Skt1 bad blocks= < 3> 5, 2050, 4097,") : reader.Fails(1, BB_CHECK));
  }
}

}  // namespace
