/*
 * Checks two bad-block schemes, IDs 0x03 and 0x08, that fill the RBA from both ends: the unlocked
 * map and its replacements upwards, the partition page, the locked map and its replacements
 * downwards. kSettings describes one layout of 64 blocks, and Job adds bad blocks on socket 1. A
 * test overrides settings, bad blocks or selection, runs the job, and then reads the log and the
 * device pages. A later Bad call replaces that socket's list.
 */
#include "tests/support/KnownGoodJobs.h"

namespace {

// 64 blocks: the locked area is 2-9, the unlocked one 10-51.
const sim::Settings kSettings = {
    {"RBA area: Start block", 52},
    {"RBA area: Number of blocks", 12},
    {"UBA area: Start block", 2},
    {"OS: Start block", 2},
    {"OS: Number of blocks", 8},
    {"Partition Info Signature (first half)", 0x11223344},
    {"Partition Info Signature (second half)", 0x55667788},
    {"Partition Info version", 0x01020304},
    {"Version Partition 0", 0x0A0B},
    {"Version Partition 1", 0x0C0D},
    {"Unlocked area: Start block", 13},
};

const KnownGoodJobs kJobs({
    {.id = 0x03, .device = SmallPage8(64, 2), .settings = kSettings},
    {.id = 0x08, .device = LargePage16(64, 4), .settings = kSettings, .select = {{0, 18}}},
});

// On socket 1 the RBA is: bad, unlocked map, blank, spare, 30, free, 5, 1, locked map, blank, partitions,
// bad.
Rig Job(uint32_t id, sim::Device device) {
  Rig rig(id, std::move(device));
  rig.Set(kSettings).Bad(1, {1, 5, 30, 52, 63});
  return rig;
}

// Puts a three-byte code at spare byte 6 and two zero bytes after it. The page is the main area
// plus 1/32 of it: 512 + 16 or 2048 + 64 bytes.
Data WithSpare(const Data& main, const char* code, uint32_t main_bytes = 512) {
  return main.PaddedTo(main_bytes + main_bytes / 32).With(main_bytes + 6, Hex(code) + Hex("00 00"));
}

TEST(Gbbm, EachAreaHasItsEndOfTheRbaAndItsTable) {
  Rig rig = Job(0x03, SmallPage8(64, 2));
  rig.Deselect({{50, 63}});  // the special blocks are written all the same
  ASSERT_TRUE(rig.Passes());
  EXPECT_TRUE(rig.Logged("m_UnlockedAreaStartBlk=10"));
  // The image starts at the UBA, so device block n holds image block n - 2: bad block 5 is image
  // block 3, and 30 is 28.
  EXPECT_TRUE(rig.HoldsImage(2, 2, 0, 50));
  EXPECT_TRUE(rig.HoldsImage(1, 58, 3));
  EXPECT_TRUE(rig.HoldsImage(1, 56, 28));

  // Bad blocks inside the RBA get no replacement; 52 and 63 are listed as pairs with themselves.
  EXPECT_EQ(rig.Page(1, 53, 0), WithSpare(Hex("FEFD0100") + Le16({30, 56, 52, 52, 63, 63}), "3F 00 FC"));
  EXPECT_EQ(rig.Page(1, 60, 0), WithSpare(Hex("FEFD0100") + Le16({1, 59, 5, 58}), "56 55 69"));
  // The signature is stored high byte first, the numbers after it low byte first. 42 is the length
  // of the unlocked area, from 10 up to the RBA at 52.
  const Data info = Hex("11223344 55667788") + Le32({0x01020304, 10, 2, 2, 8, 0, 0x0A0B, 10, 42, 1, 0x0C0D});
  EXPECT_EQ(rig.Page(1, 62, 0), WithSpare(info, "03 00 30"));
  EXPECT_EQ(rig.Page(2, 63, 0), WithSpare(info, "03 00 30"));
  for (const uint32_t block : {53, 60, 62}) EXPECT_TRUE(rig.IsErased(1, block, 1));
  // Block 59 replaces block 1, which lies below the UBA and gets no image data, so it is erased
  // although it is in use.
  for (const uint32_t block : {54, 55, 57, 59, 61}) EXPECT_TRUE(rig.IsErased(1, block));
}

TEST(GbbmV18, AddsTrailersAndAMarkerAndRepeatsItsPages) {
  const auto table = [](const Data& entries, uint32_t blank_block, const char* tag) {
    return (Hex("FEFD0100") + entries).PaddedTo(484) + Le16({0, 0, 55, 0xFFFF, 63, blank_block, 1, 0}) +
           Ascii(tag);
  };
  const Data info =
      Ascii("GBBM002") + Hex("00") + Le32({0x10000, 13, 2, 2, 8, 0, 0x10000, 10, 42, 1, 0x10000});
  struct Block {
    uint32_t number, pages;
    Data main;
    const char* code;
  };
  const Block blocks[] = {{53, 2, table(Le16({30, 56}), 54, "UBMP"), "F3 03 C0"},
                          {60, 2, table(Le16({1, 59, 5, 58}), 61, "LBMP"), "5A 55 99"},
                          {62, 4, info, "C0 00 CC"}};

  for (const sim::Device& device : {SmallPage8(64, 5), LargePage16(64, 5)}) {
    Rig rig = Job(0x08, device);
    ASSERT_TRUE(rig.Unset("Partition Info version").SelectOnly({{0, 0}}).Passes());
    for (const Block& block : blocks) {
      // Byte 515 is spare byte 3 on a small page but lies in the main area of a large one, whereas
      // the code moves with the spare.
      const Data expected = WithSpare(block.main, block.code, device.MainBytes()).With(515, {0xFE});
      for (uint32_t page = 0; page < block.pages; ++page) {
        EXPECT_EQ(rig.Page(1, block.number, page), expected);
      }
      EXPECT_TRUE(rig.IsErased(1, block.number, block.pages));
    }
  }
}

TEST(Gbbm, ASocketWithTooManyEntriesFailsAlone) {
  // A pair takes 4 bytes after a 4-byte header. 0x03 has the whole 512 bytes, (512 - 4) / 4 = 127
  // pairs; for 0x08 the trailer starts at byte 484, which leaves 120.
  for (const auto& [id, entries] : {std::pair{0x03u, 127u}, {0x08u, 120u}}) {
    Rig rig = Job(id, SmallPage8(300, 2));
    rig.Set("RBA area: Start block", 160).Set("RBA area: Number of blocks", 140).SelectOnly({{0, 9}});
    rig.Bad(1, RunOf(10, entries + 1)).Bad(2, RunOf(10, entries));
    ASSERT_TRUE(rig.FailsOnly({1}));
    EXPECT_TRUE(rig.Logged(sim::Print("Map table is too small for %u blocks on DUT4 ", entries + 1)));
    EXPECT_EQ(rig.Bytes(2, 160, 0, 4 * entries, 4), Le16({9 + entries, 162 + entries}));
  }
}

TEST(Gbbm, ASocketMayUseUpTheRba) {
  Rig rig = Job(0x03, SmallPage8(64, 2));
  // Six RBA blocks are fixed. Socket 1 needs four replacements and loses 57 and 58, 12 in all,
  // just what there is; socket 2 needs 6 + 7 = 13.
  rig.Bad(1, {3, 4, 20, 21, 57, 58}).Bad(2, {3, 4, 5, 6, 20, 21, 22});
  ASSERT_TRUE(rig.FailsOnly({2}));
  EXPECT_TRUE(rig.HoldsImage(1, 59, 2));
  EXPECT_TRUE(rig.HoldsImage(1, 56, 19));
}

TEST(Gbbm, RefusesLayoutsAndDevicesThatDoNotSuit) {
  // The range checks must not wrap in 32 bits: 52 + 0xFFFFFFF0 would give 36, and 0xFFFFFFFF + 8
  // would give 7, both inside the device.
  const std::pair<sim::Settings, const char*> cases[] = {
      {{{"RBA area: Number of blocks", 0xFFFFFFF0}}, "RBA area exceeds device size."},
      {{{"RBA area: Number of blocks", 11}}, "RBA area is not at the end of the device"},
      {{{"UBA area: Start block", 52}}, "UBA start block is in RBA area."},
      {{{"UBA area: Start block", 11}}, "Start of second partition is below UBA start"},
      {{{"OS: Number of blocks", 50}}, "Start of second partition overlaps with RBA area"},
      {{{"OS: Start block", 0xFFFFFFFF}}, "Start of second partition overlaps with RBA area"},
      {{{"RBA area: Start block", 59}, {"RBA area: Number of blocks", 5}}, "it needs at least 6 blocks"},
  };
  for (const auto& [settings, message] : cases) {
    EXPECT_TRUE(Job(0x03, SmallPage8(64, 2)).Set(settings).Raises(ERR_GENERAL, message));
  }

  sim::Device short_image = SmallPage8(64, 2);
  short_image.image_blocks = 13;
  EXPECT_TRUE(Job(0x03, short_image).Raises(ERR_GENERAL, "No blocks are left"));
  EXPECT_TRUE(Job(0x08, Nand(64, 2, 256, 16, 8)).Raises(ERR_GENERAL, "at least 512 + 16 bytes"));
  EXPECT_TRUE(
      Rig(0x03, SmallPage8(64, 2)).Raises(ERR_GENERAL, "Missing parameter: RBA area: Number of blocks"));
  EXPECT_TRUE(
      Rig(0x08, SmallPage8(64, 2)).Raises(ERR_GENERAL, "Missing parameter: Unlocked area: Start block"));
}

}  // namespace
