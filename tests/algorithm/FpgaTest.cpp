// The FPGA driver: kinds of FPGA, self-tests, pins and the state machine's registers.
#include "algorithm/NANDAPI.h"
#include "tests/algorithm/CoreRig.h"

namespace {

// Turns the number of an indexed register into the byte offset that stuck bits and peeks work
// with.
constexpr uint32_t Indexed(uint32_t index) { return sim::Fpga::RegisterOffset(index); }

TEST(CoreFpga, EveryKindRunsAJob) {
  const struct {
    sim::FpgaKind kind;
    std::vector<std::string> log;
    bool machine;
  } kCases[] = {
      {{8, 0}, {"FPGA version (0x8; revision 0)", "Using standard FPGA (0x8)"}, false},
      {{0x1000, 1}, {"FPGA version (0x1000; revision 1)", "Bad blocking scheme = Test"}, false},
      {{0xF019, 9}, {"FPGA version (0xF019; revision 9)", "Using Nandx16 TSOP FPGA (0xF019)"}, false},
      // Revision 3 has both page buffers in one block RAM.
      {{0xF111, 3},
       {"FPGA version (0xF111; revision 3)", "Using Nand accelerated FPGA (0xF111; revision 3)"},
       true},
  };
  for (const auto& each : kCases) {
    SCOPED_TRACE(each.log[0]);
    Rig rig = StampingRig(Tiny());
    // The trace must show the state machine at work exactly for the kind that has one; the others
    // have to do the same job through the processor.
    EXPECT_EQ(TraceOf(rig.Fpga(each.kind)).find("machine 100") != std::string::npos, each.machine);
    EXPECT_TRUE(rig.Passes());
    // Kind 0x1000 logs no line about which FPGA is in use, so the line about the scheme comes
    // second there.
    EXPECT_EQ(std::vector(rig.EventLog().begin(), rig.EventLog().begin() + 2), each.log);
    ExpectStampedImage(rig);
  }
}

TEST(CoreFpga, OldOnesAreRefused) {
  Rig rig(kSkipId, Tiny());
  // Standard kinds are judged by version, where 8 is the lowest accepted. The accelerated kind is
  // judged by revision: 2 is refused here, while 3 runs a job in the test above.
  EXPECT_TRUE(rig.Fpga({7, 0}).Raises(ERR_GENERAL, "wrong FPGA version"));
  EXPECT_TRUE(rig.Logged("I expect to see a standard FPGA version 8 or higher, but this is version 0x7"));
  EXPECT_TRUE(rig.Fpga({0xF110, 2}).Raises(ERR_CHECK_FAILED, "obsolete FPGA revision 0x2"));
}

// The last of these stay faulty while the driver is destroyed, which must not raise again.
TEST(CoreFpga, StuckBitsAreFound) {
  // An entry names a register or buffer word, the bits stuck in it and the message of the check
  // that must notice. Offset 0x15FFC, for example, lies 0x1FFC into the second page buffer, which
  // starts at 0x14000.
  const std::pair<sim::StuckBits, const char*> kCases[] = {
      {{sim::Fpga::kCompareData, 0x8000}, "FPGARegisterTest failed - code 1"},
      {{Indexed(0), 1}, "FPGARegisterTest failed - code 2"},
      {{Indexed(3), 1}, "FPGARegisterTest failed - code 5"},
      {{Indexed(7), 0x100}, "FPGARegisterTest failed - code 6"},
      {{Indexed(9), 0x80}, "FPGARegisterTest failed - code 7"},
      {{0x11FFC, 1}, "FPGATest_BRAM failed - code 1"},
      {{0x15FFC, 0x80000000}, "FPGATest_BRAM failed - code 2"},
      {{0x1203C, 1}, "FPGATest_BRAM failed - code 51"},
      {{0x94, 1}, "SetFPGADefaults: Register reset fail"},
      {{0x80, 1}, "Clear: SM busy fail"},
      {{0xA4, 1}, "Clear: BitError result reset failed"},
  };
  for (const auto& [stuck, message] : kCases) {
    // A new rig for each entry keeps one fault from hiding the next.
    Rig rig(kSkipId, Tiny());
    rig.Fpga(kAcceleratedFpga).job().stuck_bits = stuck;
    EXPECT_TRUE(rig.Raises(ERR_CHECK_FAILED, message));
  }
}

TEST(CoreFpga, PagesTooLargeForItsBuffersGoByTheProcessor) {
  // With both buffers in one block RAM, revision 3 has no room for 4096 main bytes; revision 4
  // reaches its limit by 8192.
  const std::pair<uint8_t, uint32_t> kRevisionsAndMainBytes[] = {{3, 4096}, {4, 8192}};
  for (const auto& [revision, main_bytes] : kRevisionsAndMainBytes) {
    Rig rig(kSkipId, Nand(3, 2, main_bytes, 16, 8, 1));
    rig.Fpga({0xF110, revision}).Set("Verify After Programming", 1).Steps({Step::kProgramVerify});
    // The flipped bit is in the last main byte of a page, so finding it shows that the processor
    // compares the main area to its end.
    rig.Socket(1).flip_bits = {{{1, 1}, main_bytes - 1, 0x01}};
    EXPECT_THAT(TraceOf(rig), Not(HasSubstr("machine")));
    EXPECT_TRUE(rig.FailsOnly({1}));
    EXPECT_TRUE(rig.HoldsImage(2, 0, 0, 2));
  }
}

// A driver of its own on the rig's FPGA.
struct DriverBench {
  DriverBench(sim::FpgaKind kind, bool legacy) : programmer(rig.Fpga(kind).Start()) {
    driver.reset(NANDHardwareAPI::CreateObj());
    // Initialize returns 1 without a host and 0 on success. A refused call must leave the driver
    // fit for a second try.
    EXPECT_EQ(driver->Initialize(nullptr, legacy), 1);
    EXPECT_EQ(driver->Initialize(&programmer.host(), legacy), 0);
  }
  uint32_t Peek(uint32_t offset) { return programmer.fpga().Read32(offset); }
  uint32_t Register(uint32_t index) { return programmer.fpga().Peek(Indexed(index)); }
  // Returns the error's number and text, or an empty string when the pins are accepted.
  std::string PinsRaise(PIN_NAME_E we, PIN_NAME_E oe, PIN_NAME_E ale, PIN_NAME_E cle) {
    return RaisedBy([&] { driver->InitPins(PIN_CE, we, oe, ale, cle); });
  }

  // The order of these members matters: the programmer comes from the rig, and the driver,
  // declared last, is destroyed first, while the FPGA it writes to still exists.
  Rig rig{kSkipId, Tiny()};
  sim::Programmer& programmer;
  PoolPtr<NANDHardwareAPI> driver;
};

TEST(CoreDriver, StandardFpgaLatchesOnAnyAddressLine) {
  DriverBench bench(kStandardFpga, false);
  EXPECT_EQ(TraceOf(bench.programmer, [&] { bench.PinsRaise(PIN_WE_ALT, PIN_OE, PIN_A9, PIN_A31); }),
            "PinGroupSet 16; PinModeSet 169 1 0; PinModeSet 191 1 0; PinModeSet 8 1 1; PinModeSet 6 4 1; "
            "PinModeSet 9 4 1");
  bench.driver->SetALE(true);
  bench.driver->SetCLE(true);
  // Register 4 has a bit for each address line: ALE on A9 gives 0x200 and CLE on A31 gives
  // 0x80000000.
  EXPECT_EQ(bench.Register(4), 0x80000200u);

  EXPECT_EQ(bench.PinsRaise(PIN_A27, PIN_OE, PIN_A28, PIN_A29), "33 unsupported setting for WE pin");
  EXPECT_EQ(bench.PinsRaise(PIN_WE, PIN_OE, PIN_WP, PIN_A29), "33 unsupported setting for ALE pin");
  EXPECT_EQ(RaisedBy([&] { bench.driver->ExtPinEnable(true); }),
            "32 assert failed: IsDUTSpecificCESupported()==true");
}

TEST(CoreDriver, LegacyModeHasAChipEnableForEachDut) {
  DriverBench bench(kStandardFpga, true);
  // The same four lines are refused with write enable on A7 and output enable on A6, and accepted
  // with these two exchanged.
  EXPECT_EQ(bench.PinsRaise(PIN_A7, PIN_A6, PIN_A5, PIN_A4), "32");
  EXPECT_EQ(bench.PinsRaise(PIN_A6, PIN_A7, PIN_A5, PIN_A4), "");
  EXPECT_EQ(bench.Register(26), 0x110u);
  EXPECT_EQ(bench.Register(8), 0x3Fu);

  // DUTs 0 and 2 are the active ones. High raises all four chip enables, but low reaches just the
  // active two, which leaves 0b1010.
  Board().SetGangSktMode(0b0101);
  bench.driver->PinSet(PIN_CE, PIN_HIGH);
  EXPECT_EQ(bench.Register(4), 0b1111u);
  bench.driver->PinSet(PIN_CE, PIN_LOW);
  EXPECT_EQ(bench.Register(4), 0b1010u);
  // A level that is neither high nor low must raise an error instead of being taken for one of
  // them.
  EXPECT_EQ(RaisedBy([&] { bench.driver->PinSet(PIN_CE, PIN_LEVEL_E{2}); }), "553");

  // Destroying the driver has to undo the legacy setup, so register 26 goes from 0x110 back to 0.
  bench.driver.reset();
  EXPECT_EQ(bench.Register(26), 0u);
}

TEST(CoreDriver, AcceleratedFpgaRegisters) {
  DriverBench bench(kAcceleratedFpga, false);
  NANDHardwareAPI& driver = *bench.driver;

  // A9 was good enough for ALE on the standard FPGA; the accelerated one accepts fewer lines for
  // its latches.
  EXPECT_EQ(bench.PinsRaise(PIN_WE, PIN_OE, PIN_A9, PIN_A29), "33 unsupported setting for ALE pin");
  EXPECT_EQ(bench.PinsRaise(PIN_WE, PIN_OE, PIN_A18, PIN_A9), "33 unsupported setting for CLE pin");
  EXPECT_EQ(bench.PinsRaise(PIN_A26, PIN_A27, PIN_A30, PIN_A17), "");
  EXPECT_EQ(bench.Register(21), 0x0900u);
  EXPECT_EQ(bench.Peek(0xA0), 0x20400000u);
  EXPECT_EQ(bench.PinsRaise(PIN_WE, PIN_A27, PIN_A28, PIN_A29), "");
  EXPECT_EQ(bench.Peek(0xA0), 0x0E400000u);

  EXPECT_EQ(RaisedBy([&] { driver.SM_InitNandParameters({.DataWidth = 32}); }), "32 unsupported data width");
  // The page length arrives unchanged at 0x88, and the delay of 350 microseconds at 0xAC as 16800,
  // which is 48 for each microsecond.
  driver.SM_InitNandParameters({1056, 5, 16, 3, true, 350});
  EXPECT_EQ(bench.Peek(0x84), 0x3415u);
  EXPECT_EQ(bench.Peek(0x88), 1056u);
  EXPECT_EQ(bench.Peek(0xAC), 350u * 48);
  driver.SM_SetSwitchMask();
  EXPECT_THAT((std::array{bench.Peek(0x90), bench.Peek(0x94), bench.Peek(0x98)}),
              ElementsAre(0xFFFFu, 0x38000000u, 0x2u));

  // The last word is padded, not filled from beyond the source.
  driver.CopyData2BRAM(Hex("01 02 03 04 05 06"), /*second=*/true);
  // The first source byte goes to the top of a word. Six bytes make two words, and the third word
  // must stay as it was.
  EXPECT_THAT((std::array{bench.Peek(0x14000), bench.Peek(0x14004), bench.Peek(0x14008)}),
              ElementsAre(0x01020304u, 0x0506FFFFu, 0u));

  // The mode bits are preset to show that enabling the extra pins adds 0x4000 and leaves the rest
  // alone: 0x8024 becomes 0xC024.
  bench.programmer.fpga().ReplaceBits(fpga::kMode, 0xFFFF, 0x8024);
  driver.ExtPinEnable(true);
  EXPECT_EQ(bench.Register(5), 0xC024u);
  EXPECT_EQ(bench.Peek(0xA8), 0x00FF0F00u);
  driver.ExtPinSet(PIN_CE_ALT, PIN_LOW, 0b0101);
  driver.ExtPinSet(PIN_EXT2, PIN_HIGH, 0b0011);
  // Each pin has one bit per DUT. Mask 0b0101 clears bits 16 and 18, turning FF into FA, and mask
  // 0b0011 sets bits 4 and 5, which gives 30.
  EXPECT_EQ(bench.Peek(0xA8), 0x00FA0F30u);
  EXPECT_EQ(RaisedBy([&] { driver.ExtPinSet(PIN_WP, PIN_LOW, 1); }), "39");

  bench.driver.reset();
  // The switch masks were nonzero above; the OR is 0 only if destroying the driver has cleared all
  // three.
  EXPECT_EQ(bench.Peek(0x90) | bench.Peek(0x94) | bench.Peek(0x98), 0u);
}

}  // namespace
