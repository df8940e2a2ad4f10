#include "tests/support/KnownGoodJobs.h"

namespace {

constexpr char kDies[] = "Number Of Dies in Device";
constexpr char kReserve[] = "Num Of ReservedBlks in Die";
constexpr char kMlcReserve[] = "Num Of MLC ReservedBlks in Die";
constexpr char kSlcBlocks[] = "Num Of SLC Block in Die";
constexpr char kLastSlc[] = "Last SLC Pbn In 1st Die";

// The reservoir is 15-26, and its MLC side starts at 22. Blocks 2-5 are lock-tight.
const sim::Settings kSettings = {
    {kDies, 1},
    {kReserve, 8},
    {kMlcReserve, 4},
    {kSlcBlocks, 15},
    {kLastSlc, 21},
    {"Partitions Num", 1},
    {"Partition 0 nAttr", 0x10},
    {"Partition 0 nStartVun", 0},
    {"Partition 0 nNumOfUnits", 0x34},
    {"Partition 0 nImageSize", 0xABC},
    {"Lock Tighten Partitions Num", 1},
    {"Lock Tighten Partitions 0 n1stVun", 2},
    {"Lock Tighten Partitions 0 nNumOfUnits", 4},
};

sim::Device Fsr(uint32_t blocks, uint32_t pages = 2) { return Nand(blocks, pages, 2048, 64, 16); }

const KnownGoodJobs kJobs(
    {{.id = 0x91, .device = Fsr(32), .settings = kSettings, .select = {{2, 9}, {15, 16}}}});

Rig Job(sim::Device device = Fsr(64), const sim::Settings& changes = {}) {
  Rig rig(0x91, std::move(device));
  rig.Set(kSettings).Set(changes);
  return rig;
}

Data Pcb(const char* name, uint32_t type, std::initializer_list<uint32_t> blocks, uint32_t dies = 1) {
  return (Ascii(name) + Le16(blocks) + Erased(2) + Le32({1, type, 1, dies, 64, 64 * dies})).PaddedTo(512);
}
Data Bms(std::initializer_list<uint32_t> entries) {
  return (Hex("0000 FFFF") + Le16(entries)).PaddedTo(4096);
}

TEST(Fsr, ControlBlocksDescribeTheReservoir) {
  Rig rig = Job(Fsr(64, 5));
  rig.SelectOnly({{3, 15}, {28, 28}, {51, 51}})
      .FillImageSpares({52, 53})
      .PatchImage(53, 0, 4096 + 30, Filled(20, 7));
  ASSERT_TRUE(rig.Bad(1, {3, 9, 16, 40}).AfterOtherDevices({{1, {4, 15, 26, 50}}}).Passes());
  EXPECT_TRUE(
      rig.Logged("Partition 0 nAttr = 0x10, nStartVun = 0x0, nNumOfUnits = 0x34, nImageSize = 0xabc"));
  EXPECT_TRUE(rig.HoldsImage(1, 19, 3));
  EXPECT_TRUE(rig.HoldsImage(1, 20, 9));
  EXPECT_TRUE(rig.HoldsImage(1, 27, 15));
  EXPECT_TRUE(rig.HoldsImage(1, 25, 28));
  EXPECT_TRUE(rig.HoldsImage(1, 63, 51));

  const Data spare = Hex("FFFF A5A5").PaddedTo(16);
  EXPECT_EQ(rig.Page(1, 15, 0), rig.ImagePage(52, 0).With(0, Pcb("LPCH", 1, {26, 18, 4})).With(4096, spare));
  EXPECT_EQ(rig.Page(1, 15, 1), Bms({3, 19}) + spare.PaddedTo(128));
  const Data upch = rig.ImagePage(53, 0).With(0, Pcb("UPCH", 2, {26, 18, 4})).With(4096, spare);
  EXPECT_EQ(rig.Page(1, 17, 0), upch.With(1536, Hex("FC 30").PaddedTo(512, 0)).With(4128, Erased(16)));
  EXPECT_EQ(rig.Page(1, 17, 1), Bms({9, 20, 16, 0, 40, 25}) + spare.PaddedTo(128));
  EXPECT_EQ(rig.Page(1, 17, 3), rig.ImagePage(53, 3).With(4096, spare));
  EXPECT_TRUE(rig.IsErased(1, 17, 4));
  EXPECT_TRUE(rig.IsErased(1, 18));
  EXPECT_TRUE(rig.IsErased(1, 26));
}

TEST(Fsr, EachDieHasItsOwnReservoirInEitherByteOrder) {
  for (const bool swap : {true, false}) {
    Rig rig = Job(Fsr(128), {{kDies, 2}});
    ASSERT_TRUE(rig.SelectOnly({{67, 67}, {116, 127}}).ByteSwap(swap).Bad(1, {9, 67}).Passes());
    EXPECT_TRUE(rig.HoldsImage(1, 82, 67));
    EXPECT_EQ(rig.Bytes(1, 79, 0, 0, 512), Pcb("LPCH", 1, {90, 81, 4}, 2));
    EXPECT_EQ(rig.Main(1, 79, 1), Bms({67, 82}));
    EXPECT_EQ(rig.Main(1, 80, 1), Bms({}));
    EXPECT_EQ(rig.Main(1, 16, 1), Bms({9, 18}));
    EXPECT_EQ(rig.Bytes(1, 80, 0, 1536, 2), Hex("F0 10"));
    EXPECT_FALSE(rig.Selected(120));
  }
}

TEST(Fsr, AUsedUpSideMovesTheBoundaryAndAnOverdrawnOneFailsTheSocket) {
  Rig rig = Job();
  rig.SelectOnly({{1, 5}}).Bad(1, RunOf(1, 4)).Bad(2, RunOf(40, 4)).Bad(3, {1, 2, 3, 4, 40, 41, 42, 43});
  ASSERT_TRUE(rig.Bad(4, RunOf(1, 5)).FailsOnly({4}));
  EXPECT_TRUE(rig.Logged("Reserved block array too small, need:5 blocks on DUT1 "));
  EXPECT_EQ(rig.Bytes(1, 15, 0, 8, 2), Le16({3}));
  EXPECT_EQ(rig.Bytes(2, 15, 0, 8, 2), Le16({5}));
  EXPECT_EQ(rig.Bytes(3, 15, 0, 8, 2), Le16({8}));  // both walks end with the other side
}

TEST(Fsr, ASingleReserveLiesAtTheDiesEnd) {
  Rig rig = Job(Fsr(64), {{kMlcReserve, 8}, {kSlcBlocks, 52}});
  ASSERT_TRUE(rig.SelectOnly({{9, 9}, {51, 51}}).Bad(1, {9}).Passes());
  EXPECT_TRUE(rig.HoldsImage(1, 62, 9));
  EXPECT_TRUE(rig.HoldsImage(1, 51, 51));
  EXPECT_EQ(rig.Bytes(1, 52, 0, 0, 512), Pcb("LPCH", 1, {63, 54, 8}));
  EXPECT_EQ(rig.Main(1, 53, 1), Bms({9, 62}));
}

TEST(Fsr, BlocksBelowTheFirstPartitionAreNotProgrammed) {
  Rig rig = Job(Fsr(64), {{"Partition 0 nStartVun", 2}});
  ASSERT_TRUE(rig.SelectOnly({{0, 2}}).Passes());
  EXPECT_TRUE(rig.IsErased(1, 0));
  EXPECT_TRUE(rig.IsErased(1, 1));
  EXPECT_TRUE(rig.HoldsImage(1, 2, 2));
}

TEST(Fsr, Refusals) {
  struct Case {
    sim::Settings changes;
    const char* message;
    HOST_ERROR_E code = ERR_CONFIG;
    sim::Device device = Fsr(64);
  };
  const Case cases[] = {
      {{{kDies, 0}}, "must be from 1 to 2", ERR_GENERAL},
      {{{kDies, 3}}, "must be from 1 to 2", ERR_GENERAL},
      {{{"Partitions Num", 51}}, "must be from 0 to 50", ERR_GENERAL},
      {{{"Lock Tighten Partitions Num", 17}}, "must be from 0 to 16", ERR_GENERAL},
      {{{kMlcReserve, 9}}, "The MLC reserve exceeds"},
      {{{kReserve, 4093}}, "too large for its bitmap"},
      {{{kLastSlc, 5}}, "outside the die"},
      {{{kLastSlc, 59}, {kSlcBlocks, 53}}, "outside the die"},
      {{{kReserve, 61}, {kMlcReserve, 0}}, "outside the die"},
      {{{kSlcBlocks, 14}}, "does not match the reservoir"},
      {{{kSlcBlocks, 16}}, "does not match the reservoir"},
      {{{kMlcReserve, 8}, {kSlcBlocks, 51}}, "does not match the reservoir"},
      {{{"Partition 0 nAttr", 0}}, "Boot loader partition is under development."},
      {{{"Partition 0 nAttr", 3}}, "QCT boot loader partition is under development."},
      {{{"Partition 0 nStartVun", 52}}, "starts beyond the user blocks", ERR_GENERAL},
      {{}, "Not defined spare area.", ERR_CONFIG, LargePage16(64, 2)},
      {{}, "needs a 16-bit device", ERR_GENERAL, LargePage8(64, 2)},
      {{}, "at least 48 spare bytes", ERR_GENERAL, Nand(64, 2, 2048, 23, 16)},
  };
  for (const Case& c : cases) EXPECT_TRUE(Job(c.device, c.changes).Raises(c.code, c.message));
}

}  // namespace
