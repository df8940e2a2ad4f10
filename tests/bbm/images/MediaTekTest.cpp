#include "bbm/images/MediaTekSpare.h"
#include "tests/support/KnownGoodJobs.h"

namespace {

constexpr uint32_t kFileTransfer = 0x63;
constexpr uint32_t kFdm = 0x9D;
constexpr uint32_t kUnused = 0xFFFFFFFF;
constexpr uint32_t kFsStart = 80;
constexpr uint32_t kFsBlocks = 6;
constexpr uint32_t kTableBlock = kFsStart + kFsBlocks + 2;

struct Partition {
  uint32_t start = kUnused, size = 0, code = 0, flag = 0, max_blocks = 0;
};

// Serves both schemes.
sim::Settings Partitions(std::vector<Partition> partitions, uint32_t version = 1, uint32_t features = 1) {
  sim::Settings settings = {{"Version", version}, {"Feature set", features}};
  partitions.resize(16);
  for (uint32_t number = 1; const Partition& each : partitions) {
    const std::string name = "MTK Partition " + std::to_string(number++);
    settings.insert({{name + " Start", each.start},
                     {name + " Size", each.size},
                     {name + " CodeFlag", each.code},
                     {name + " MFlag", each.code == 0 ? each.max_blocks : each.flag},
                     {name + " MRFlag", each.flag},
                     {name + " Max blocks", each.max_blocks}});
  }
  return settings;
}

constexpr Partition kFs = {kFsStart, 512, 0, 0, kFsBlocks};
const std::vector<Partition> kPlain = {{0, 4, 1}, {4, 2, 1, 2}, {6, 3, 1, 1}, kFs};
const std::vector<Partition> kWithRoom = {{0, 5, 1}, {5, 5, 1}, {10, 6, 1, 1, 40}, {40, 20, 1, 2}, kFs};
const sim::Device kDevice = SmallPage8(600, 4, 8);

// Slot 243 is the last of region 0, unless that has a bad block.
void PutTable(Rig& rig) { rig.PatchImage(kTableBlock, 0, 0, Le32({0, 7, 3, 243, 300, 301})); }

Rig Job(uint32_t id, const sim::Settings& settings, const sim::Device& device = kDevice) {
  Rig rig(id, device);
  PutTable(rig.Set(settings));
  return rig;
}

const BadBlocksBySocket kBad = {{1, {2, 80}}, {3, {5, 11, 82}}, {4, {336}}};

// ---- A file system of two full regions, 16 to 527, on 540 blocks ----

constexpr uint32_t kWideFsStart = 16;
const sim::Device kWideDevice = SmallPage8(540, 2, 8);

// `count` slots from `first` to `last`, evenly.
std::vector<uint32_t> Spread(uint32_t first, uint32_t last, uint32_t count) {
  std::vector<uint32_t> slots;
  for (uint32_t k = 0; k < count; ++k)
    slots.push_back(first + (count > 1 ? k * (last - first) / (count - 1) : 0));
  return slots;
}
std::vector<uint32_t> operator+(std::vector<uint32_t> front, const std::vector<uint32_t>& back) {
  front.insert(front.end(), back.begin(), back.end());
  return front;
}

// Region 0 holds as many blocks as it has room for, and region 1 takes the last slot of all, 487.
const std::vector<uint32_t> kCrowdedFirst = Spread(0, 127, 255) + Spread(478, 487, 10);
const std::vector<uint32_t> kCrowdedLast = Spread(0, 9, 10) + Spread(244, 487, 255);

sim::Settings WideLayout(uint32_t id, const std::vector<uint32_t>& slots) {
  const auto blocks = static_cast<uint32_t>(slots.size());
  const std::vector<Partition> partitions = {
      {0, 4, 1}, {4, 2, 1, 2}, {6, 3, 1, 1}, {kWideFsStart, 512, 0, 0, blocks}};
  return id == kFdm ? Partitions(partitions, 2, 1) : Partitions(partitions);
}

std::function<void(Rig&)> PutSlots(const std::vector<uint32_t>& slots) {
  return [=](Rig& rig) {
    Data table;
    for (const uint32_t slot : slots) table = table + Le32({slot});
    rig.PatchImage(kWideFsStart + static_cast<uint32_t>(slots.size()) + 2, 0, 0, table);
  };
}

Rig WideJob(uint32_t id, const std::vector<uint32_t>& slots) {
  Rig rig(id, kWideDevice);
  PutSlots(slots)(rig.Set(WideLayout(id, slots)));
  return rig;
}

// No bad block in the file system, whose every one would leave a block without room.
const BadBlocksBySocket kBadOutsideFs = {{1, {3, 530}}, {3, {5, 11, 535}}, {4, {9}}};

const KnownGoodJobs kJobs({
    {.id = kFileTransfer,
     .device = kDevice,
     .settings = Partitions(kPlain),
     .bad = kBad,
     .prepare = PutTable},
    {.id = kFdm,
     .device = kDevice,
     .settings = Partitions(kWithRoom, 2, 0),
     .bad = kBad,
     .prepare = PutTable},
    {.id = kFileTransfer,
     .device = kWideDevice,
     .settings = WideLayout(kFileTransfer, kCrowdedFirst),
     .bad = kBadOutsideFs,
     .prepare = PutSlots(kCrowdedFirst)},
    {.id = kFdm,
     .device = kWideDevice,
     .settings = WideLayout(kFdm, kCrowdedLast),
     .bad = kBadOutsideFs,
     .prepare = PutSlots(kCrowdedLast)},
});

// The version-1 code of a sector, straight from its definition.
Data SectorCode(const Data& main) {
  uint32_t odd = 0, even = 0;
  for (uint32_t address = 0; address < 4096; ++address) {
    if ((main[address / 8] >> address % 8 & 1) == 0) continue;
    odd ^= address;
    even ^= address ^ 0xFFF;
  }
  return Le16({even, odd});
}

TEST(MediaTek, SpareAreaLayouts) {
  // Sector 0 has its first bit set and sector 1 its last.
  const Data main = Filled(2048, 0).With(0, {0x01}).With(1023, {0x80});
  const struct {
    void (*write)(const MediaTekPage&);
    bool large;
    std::optional<uint32_t> value;
    Data expected;
  } kCases[] = {
      {SetSpareAreaValues, false, {}, Hex("FFFFFFFF FFFFFFFF FF0F0000 FFFF FA0F")},
      {SetSpareAreaValues, false, 13, Hex("FF0F0000 FFFFFFFF FFFFFFFF 0D000000")},
      {SetSpareAreaValues, true, {}, Erased(44) + Hex("FF0F0000 0000FF0F 00000000 00000000 FFFF E71F")},
      {SetSpareAreaValues, true, 13, Erased(64).With(4, Hex("0D000000 FF0F0000")).With(24, Hex("0000FF0F"))},
      {SetSpareAreaValues_Ver2, false, {}, Erased(8) + Hex("0007FF 7FF7FF FFFF")},
      {SetSpareAreaValues_Ver2,
       true,
       {},
       Erased(64)
           .With(8, Hex("0007FF 7FF7FF"))
           .With(24, Hex("7FF7FF 7FF000"))
           .With(40, Hex("7FF7FF 7FF7FF"))
           .With(56, Hex("7FF7FF 7FF7FF"))},
      {SetSpareAreaValues_Ver2, true, 13,
       Erased(64).With(8, Hex("0007FF 7FF7FF 7F7F")).With(24, Hex("7FF7FF 7FF000 7F7F"))},
  };
  for (const auto& each : kCases) {
    Data spare = Erased(each.expected.size());
    each.write({main, spare, each.large, each.value});
    EXPECT_EQ(spare, each.expected);
  }
  Data spare = Filled(16, 0).With(0, {0x01});
  SetSpareAreaValues_Ver2({main, spare, false, 12});
  EXPECT_EQ(spare.Part(14), Hex("007F"));
}

TEST(MediaTek, FileTransferPatchesTheCodeAreaAndFillsRegions) {
  Rig rig = Job(kFileTransfer, Partitions(kPlain));
  rig.Bad(1, {2, 8, 80, 337}).Deselect({{6, 6}, {86, 87}}).AfterOtherDevices({{2, {3, 81}}});
  ASSERT_TRUE(rig.Passes());

  Data boot = rig.ImagePage(0, 0).Part(0, 512);
  for (uint32_t at = 50; at < 512; at += 64) boot = boot.With(at, Le16({1, 3, 4, 0, 0, 0}));
  EXPECT_EQ(rig.Main(1, 0, 0), boot);
  EXPECT_EQ(rig.Spare(1, 0, 0).Part(8, 4), SectorCode(boot));

  Data table = rig.ImagePage(4, 3).Part(0, 512);
  for (uint32_t at = 8; at < 88; at += 8) table = table.With(at, Le32({0}));
  EXPECT_EQ(rig.Main(1, 5, 3),
            table.With(8, Le32({5})).With(16, Le32({7}) + Ascii("ENFB")).With(88, Le16({2})));
  EXPECT_EQ(rig.Main(1, 7, 0), rig.ImagePage(6, 0).Part(0, 512).With(0, Le32({9, 10, 11})));
  EXPECT_TRUE(rig.HoldsImagePage(1, {7, 1}, {6, 1}));
  EXPECT_TRUE(rig.HoldsImage(1, 9, 7, 2));
  EXPECT_TRUE(rig.IsErased(1, 11));

  const Data region = rig.ImagePage(86, 0).Part(0, 512).With(64, Le32({13})).With(320, Le32({13}));
  EXPECT_EQ(rig.Page(1, 81, 0), region + SectorCode(region) + Erased(8) + Le32({13}));
  EXPECT_EQ(rig.Bytes(2, 336, 0, 64, 4), Le32({12}));
  EXPECT_TRUE(rig.HoldsImage(1, 82, 80, 3));
  EXPECT_TRUE(rig.HoldsImage(1, 338, 83, 3));
  EXPECT_TRUE(rig.HoldsImage(2, 81, 80, 4));
  EXPECT_TRUE(rig.HoldsImage(2, 337, 84, 2));
  EXPECT_TRUE(rig.IsErased(2, 599));
}

TEST(MediaTek, MapPagesGoOnForAsManyEntriesAsThePartitionHasBlocks) {
  Rig rig = Job(kFileTransfer, Partitions({{0, 1, 1}, {kUnused, 0, 1}, {1, 64, 1, 1}, {kUnused, 0, 1}, kFs}),
                SmallPage16(600, 3, 8));
  ASSERT_TRUE(rig.Set("Check BB Marker In DataFile", 0).Passes());
  EXPECT_EQ(rig.Bytes(1, 1, 0, 252, 8), Le32({65}) + rig.ImagePage(1, 0).Part(256, 4));
  EXPECT_EQ(rig.Main(1, 1, 1), rig.ImagePage(1, 1).Part(0, 512));
  EXPECT_EQ(rig.Spare(1, 1, 1).Part(8, 4), SectorCode(rig.ImagePage(1, 1)));
  EXPECT_TRUE(rig.HoldsImagePage(1, {1, 2}, {1, 2}));
  EXPECT_FALSE(rig.Selected(65));
}

TEST(MediaTek, WithoutAFileSystemAllIsSkipped) {
  Rig rig(kFdm, SmallPage8(32, 2));
  ASSERT_TRUE(rig.Set(Partitions({{0, 4, 1}, {4, 2, 1, 2}})).Bad(1, {2, 20, 21, 22}).Passes());
  EXPECT_EQ(rig.Bytes(1, 5, 1, 8, 8), Le32({0}) + Ascii("RESB"));
  EXPECT_EQ(rig.Bytes(1, 5, 1, 88, 4), Erased(4));
  EXPECT_TRUE(rig.HoldsImage(1, 31, 27));
}

TEST(MediaTek, FotaPartitionsLieBehindEachOthersRoom) {
  Rig rig = Job(kFdm, Partitions(kWithRoom, 2, 0));
  rig.Bad(1, {3, 12, 51}).PatchImage(5, 1, 0, Le32({1000}));
  ASSERT_TRUE(rig.Passes());
  EXPECT_EQ(rig.Page(2, 5, 0), rig.ImagePage(5, 0).With(0, Ascii("MTK_FOTA_SUPER_BLOCK_HEADER_V01")));
  const Data location =
      Le32({1000, 2, 10, 15, 49, 50, 69, 69}).PaddedTo(268, 0).With(128, Erased(16)) + Le32({1260});
  EXPECT_EQ(rig.Main(2, 5, 1), rig.ImagePage(5, 1).Part(0, 512).With(0, location));
  EXPECT_EQ(rig.Spare(2, 5, 1).Part(14), Erased(2));  // version 2 has no checksum

  EXPECT_EQ(rig.Bytes(1, 6, 1, 8, 24), Le32({11, 17, 50, 52, 71, 71}));
  EXPECT_EQ(rig.Bytes(1, 6, 2, 8, 20), Le32({11}) + Ascii("ENFB") + Le32({52}) + Ascii("RESB") + Le32({0}));
  EXPECT_EQ(rig.Bytes(1, 6, 2, 88, 4), Le32({2}));
  EXPECT_EQ(rig.Bytes(1, 11, 0, 0, 24), Le32({13, 14, 15, 16, 17, 0xFFFFFFFF}));
  EXPECT_TRUE(rig.HoldsImage(1, 52, 40, 20));
  EXPECT_TRUE(rig.IsErased(1, 599));
}

TEST(MediaTek, FailsTheSocketWhoseBlocksLeaveTheirArea) {
  Rig into_fs = Job(kFileTransfer, Partitions({{0, 79, 1}, kFs}));
  EXPECT_TRUE(into_fs.Bad({{1, {3, 9}}, {2, {3}}}).FailsOnly({1}));

  Rig past_room = Job(kFdm, Partitions({{0, 5, 1}, {5, 5, 1}, {10, 6, 1, 0, 7}, kFs}, 1, 0));
  EXPECT_TRUE(past_room.Bad({{1, {11, 12}}, {2, {11}}}).FailsOnly({1}));
  EXPECT_TRUE(past_room.Logged("No room for image block 15 on Skt1"));

  // The failed socket has no slot 242, which is not the table's fault.
  Rig full(kFileTransfer, SmallPage8(300, 2, 8));
  Data table;
  for (uint32_t slot = 0; slot < 243; ++slot) table = table + Le32({slot});
  full.Set(Partitions({{0, 4, 1}, {8, 256, 0, 0, 243}})).PatchImage(252, 0, 0, table);
  EXPECT_TRUE(full.Bad({{1, {9, 263}}, {2, {9, 264}}}).FailsOnly({1}));
  EXPECT_TRUE(full.Logged("Found too many bad blocks in FS area: 2, on DUT1, max allowed is 1 "));
}

// A table that fits a device without bad blocks need not fit a socket's: a bad block takes a slot from
// its region, and a place. The blocks that are left without room cost that socket alone.
TEST(MediaTek, BlocksThatASocketHasNoRoomForFailItAlone) {
  const struct {
    uint32_t id;
    std::vector<uint32_t> slots;
    std::vector<uint32_t> bad;
    uint32_t lost;
    uint32_t before_at;  // where the block before it goes
  } kCases[] = {
      {kFileTransfer, kCrowdedFirst, {400}, kWideFsStart + 264, 281},  // slot 487 lies past the last region
      // Region 0 has 252 good blocks for its region block and 252 data blocks.
      {kFdm, Spread(0, 125, 252) + Spread(244, 250, 3), {20, 21, 22, 23}, kWideFsStart + 251, 271},
  };
  for (const auto& c : kCases) {
    for (const sim::FpgaKind fpga : {kStandardFpga, kAcceleratedFpga}) {
      Rig rig = WideJob(c.id, c.slots);
      ASSERT_TRUE(rig.Fpga(fpga).OnlySockets({1, 2}).Bad(1, c.bad).FailsOnly({1})) << c.id;
      EXPECT_TRUE(rig.Fails(1, AlgorithmTypes::READ));
      EXPECT_TRUE(rig.Logged(Format("No room for image block %d on Skt1", c.lost).c_str()));
      Rig alone = WideJob(c.id, c.slots);
      ASSERT_TRUE(alone.Fpga(fpga).OnlySockets({2}).Passes());
      EXPECT_TRUE(alone.HoldsSameAs(rig));

      // Erased, the block is left out, and reads back erased.
      Rig erased = WideJob(c.id, c.slots);
      ASSERT_TRUE(
          erased.Fpga(fpga).OnlySockets({1}).Bad(1, c.bad).BlankImageBlocks({c.lost, c.lost}).Passes());
      EXPECT_TRUE(erased.HoldsImage(1, c.before_at, c.lost - 1));
      Rig read = erased.ReadingOf(1);
      ASSERT_TRUE(read.Passes());
      EXPECT_EQ(read.ReadBack(c.lost, 0), Erased(528));
      EXPECT_EQ(read.ReadBack(c.lost - 1, 1), erased.ImagePage(c.lost - 1, 1));
    }
  }
}

TEST(MediaTek, RefusesWhatCannotBeLaidOut) {
  const struct {
    std::vector<Partition> partitions;
    const char* message;
  } kCases[] = {
      {{{601, 4, 1}, kFs}, "Partition Address exceeds device size."},
      {std::vector<Partition>(16, {0, 4, 1}), "No partition has CodeFlag 0."},
      {{{80, 255}}, "smaller than one region"},
      {{{80, 512, 0, 0, 489}}, "exceed the FS regions"},
      {{{89, 512, 0, 0, 6}}, "FS partition exceeds device size."},
      {{{88, 512, 0, 0, 488}}, "exceed the programmable blocks"},
      {{{0, 5, 1}, {5, 6, 1}, {10, 6, 1, 0, 7}, kFs}, "Partition overlap."},
      {{{0, 5, 1}, {5, 5, 1}, {10, 6, 1, 0, 7}, {20, 4, 2}, kFs}, "must have CodeFlag 0 or 1"},
  };
  for (const auto& each : kCases) {
    EXPECT_TRUE(Job(kFdm, Partitions(each.partitions, 1, 0))
                    .Set("BB: max allowed", 23)
                    .Raises(ERR_GENERAL, each.message));
  }
  EXPECT_TRUE(Job(kFdm, Partitions(kPlain), Nand(600, 2, 2048, 32, 8)).Raises(ERR_CONFIG));
  // Past the last slot, back to an earlier region, or more blocks than a region holds, whatever the
  // bad blocks: the image is at fault.
  for (const uint32_t last_slot : {488, 5}) {
    Rig rig = Job(kFileTransfer, Partitions(kPlain));
    rig.PatchImage(kTableBlock, 0, 20, Le32({last_slot})).Bad(1, {82});
    EXPECT_TRUE(
        rig.Raises(ERR_BLOCK_MAP, "The FS placement table of the image does not fit the FS regions."));
  }
  EXPECT_TRUE(WideJob(kFdm, Spread(0, 243, 256)).Raises(ERR_BLOCK_MAP, "placement table"));
}

}  // namespace
