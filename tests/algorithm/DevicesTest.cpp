// What other device records bring: bus widths, page sizes, address styles, option bits, dies and OTP.
#include "tests/algorithm/CoreRig.h"

namespace {

using testing::FieldsAre;

// Suites registered here use TEST_P and run once per engine. Engine() picks the FPGA for the rig,
// and ByMachine() lets an expectation differ where the state machine does the work.
RUN_ON_BOTH_ENGINES(CoreDevices);

TEST_P(CoreDevices, EveryShapeIsProgrammedVerifiedAndReadBack) {
  const struct {
    const char* name;
    sim::Device device;
    bool byte_swap = true;
  } kCases[] = {
      {"small x8, odd sizes", Nand(12, 5, 509, 14, 8, 2)},
      {"small x16", SmallPage16(12, 4, 2)},
      {"large x8", TinyLarge8(), false},
      {"large x16, no swap", TinyLarge16(), false},
      {"legacy adapter", OnLegacyAdapter(Tiny())},
      // A legacy socket that is off while chip enable toggles is left with it high.
      {"legacy adapter, toggling", With({.bus = BUS_TOGGLE_CE_AFTER_COMMAND}, OnLegacyAdapter(Tiny()))},
  };
  for (const auto& each : kCases) {
    SCOPED_TRACE(each.name);
    Rig rig = StampingRig(each.device);
    rig.Fpga(Engine()).ByteSwap(each.byte_swap).ChunkBlocks(3).FillImageSpares({0, 9}).ThenRead(3);
    EXPECT_TRUE(rig.Passes());
    ExpectStampedImage(rig);
    // Page 3 of block 2 comes back with a stamp that the scheme added, while page 3 of block 9
    // must equal the image, so a changed and an unchanged page are both read.
    EXPECT_EQ(rig.ReadBack(2, 3), rig.ImagePage(2, 3).With(StampingScheme::kStampAt, {3}));
    EXPECT_EQ(rig.ReadBack(9, 3), rig.ImagePage(9, 3));
  }
}

TEST_P(CoreDevices, ThisBuildsDevice) {
  Rig rig(kSkipId, ThisDevice());
  // Socket 2 has to skip twice: its bad block 7 moves image block 1003 on to 1004, which is bad as
  // well, so the data ends up in 1005.
  rig.Fpga(Engine()).SelectOnly({{1003, 1004}}).Bad(2, {7, 1004}).Steps({Step::kProgramVerify});
  EXPECT_TRUE(rig.Passes());
  EXPECT_TRUE(rig.HoldsImage(1, 1003, 1003));
  EXPECT_TRUE(rig.IsErased(1, 1004)) << "20 blocks are kept for bad ones";
  EXPECT_TRUE(rig.HoldsImage(2, 1005, 1003));
}

TEST_P(CoreDevices, AddressStyles) {
  // Page 0x21 of blocks 0x123 and 0x423 is row 0x48E1 and 0x108E1; socket 2 (DUT 2) is a block further on.
  const std::string column = "address 00 00 00 00; ";
  // An address cycle lists one byte for each DUT, low row byte first. Row 0x48E1 goes out as E1
  // and then 48; DUT 2 is 64 pages further at row 0x4921 and sends 21 and then 49.
  const std::string two_rows = "address E1 E1 21 E1; address 48 48 49 48; command 10";
  // Rows above 0xFFFF need a third cycle: 0x108E1 is sent as E1, 08, 01, and DUT 2's row 0x10921
  // as 21, 09, 01.
  const std::string three_rows = "address E1 E1 21 E1; address 08 08 09 08; address 01 01 01 01; command 10";
  // Indexed by address style. A shape is one or two column cycles followed by two or three row
  // cycles, and styles 4 to 7 repeat shapes already found in styles 2 and 3.
  const std::string kCycles[] = {column + two_rows,
                                 column + three_rows,
                                 column + column + two_rows,
                                 column + column + three_rows,
                                 column + column + two_rows,
                                 column + column + three_rows,
                                 column + column + three_rows,
                                 column + column + three_rows};
  // The state machine sees no more than the four different shapes.
  for (uint32_t style = 0; style < (ByMachine() ? 4 : 8); ++style) {
    SCOPED_TRACE(style);
    // Block 0x423 lies beyond what two row cycles can address, so it is used just for the styles
    // with three; the others get 0x123, whose rows fit in 16 bits.
    const uint32_t block = kCycles[style].ends_with(two_rows) ? 0x123 : 0x423;
    // Two blocks more than the tested number leave room for socket 2, which writes one block
    // further on.
    Rig rig(kSkipId,
            Adjusted(Nand(block + 2, 64, 4, 6, 8, 1), [=](auto& r) { r.params.chip.aleStyle = style; }));
    // The bad block 5 is what shifts socket 2 by one. A chunk of 2000 blocks is larger than either
    // device, so the job is not split.
    rig.Fpga(Engine()).Bad(2, {5}).SelectOnly({{block, block}}).ChunkBlocks(2000);
    rig.Set("Check BB Marker In DataFile", 0).Steps({Step::kProgramVerify});
    // When the state machine drives the bus, the address cycles do not show up in the trace. The
    // contents checked below are then the proof that the style was right.
    EXPECT_EQ(TraceOf(rig).find("command 80; " + kCycles[style]) != std::string::npos, !ByMachine());
    EXPECT_TRUE(rig.Passes());
    EXPECT_TRUE(rig.HoldsImage(1, block, block));
    EXPECT_TRUE(rig.HoldsImage(2, block + 1, block));
  }
}

// ---- Option bits ----

TEST(CoreOptions, EachAddsItsCyclesAndTheJobStillPasses) {
  // Pin 8 is chip enable in these traces; a toggle takes it high and then low again.
  const std::string toggle = "PinLevelSet 8 1; PinLevelSet 8 0; ";
  const std::string zero = "address 00 00 00 00; ";
  const std::string reset = toggle + "command FF; command 70; ";
  // Each entry pairs option bits with cycles that those bits must add. An option that acts in more
  // than one place has an entry for each.
  const std::pair<OptionBits, std::string> kCases[] = {
      {{.bus = BUS_TWO_CYCLE_READ_STRICT}, "command 70; command 00; command 30"},
      {{.bus = BUS_TWO_CYCLE_READ_STRICT}, "interrupts off; interrupts on; command 10"},
      {{.bus = BUS_LOCK_ADDRESS_CYCLES}, "command 80; interrupts off; " + zero + "interrupts on"},
      {{.bus = BUS_TOGGLE_CE_AFTER_COMMAND}, "command 80; " + toggle + zero},
      {{.reset = RESET_BEFORE_PROGRAM}, reset + "command 80"},
      {{.reset = RESET_AFTER_ID_READ}, "command 90; " + zero + reset},
      {{.reset = RESET_BEFORE_READ}, reset + "command 00; " + zero + zero + "address 03 03 03 03"},
      {{.reset = RESET_BEFORE_MARK_READ}, reset + "command 00; " + zero + "address 04 04 04 04"},
      {{.reset = RESET_ONCE_AFTER_ERASE}, "command D0; command 70; " + toggle + "command 70; command 60"},
      {{.reset = RESET_AFTER_BLOCK_VERIFY}, "command 00; " + toggle + "command 70; command 00"},
      {{.layout = LAYOUT_REPEAT_COMMANDS}, "command 90; " + zero + "command 90"},
      {{.layout = LAYOUT_REPEAT_COMMANDS}, "command 30; command 70; command 70; command 70; command 00"},
      {{.layout = LAYOUT_LOCK_READ_ADDRESS}, "interrupts off; command 70; command 00"},
      {{.layout = LAYOUT_SUPPLY3_FIRST}, "Supply3Set 175 0; Supply1Set 180 0; Supply2Set 800 1"},
  };
  // The run without options serves twice: its trace must lack the cycles looked for, and its chips
  // are the reference for the contents.
  Rig plain = StampingRig(TinyLarge8());
  const std::string plain_trace = TraceOf(plain);
  for (const auto& [bits, cycles] : kCases) {
    SCOPED_TRACE(cycles);
    // Without this check, a pattern that occurs in an ordinary job would pass and prove nothing
    // about the option.
    EXPECT_EQ(plain_trace.find(cycles), std::string::npos);
    Rig rig = StampingRig(With(bits, TinyLarge8()));
    EXPECT_NE(TraceOf(rig).find(cycles), std::string::npos);
    EXPECT_TRUE(rig.Passes());
    // Options may change how the bus is driven, but not what ends up in the chips.
    EXPECT_TRUE(rig.HoldsSameAs(plain));
  }
}

TEST_P(CoreDevices, AnotherReadyBitAPollDelayAndADataCycleBeforeSwitching) {
  // The number of the ready bit sits from bit 20 of the bus word, and the poll delay setting from
  // bit 8 of the reset word. Setting 3 stands for the 350 microseconds expected below.
  Rig rig = StampingRig(
      With({.bus = BUS_READY_BIT_GIVEN | 5 << 20, .reset = 3 << 8 | RESET_DATA_CYCLE_BEFORE_SWITCH},
           TinyLarge8()));
  rig.Fpga(Engine()).Socket(2).fail_program = {{7, 1}};
  EXPECT_TRUE(rig.FailsOnly({2}));
  // The fault was set at physical block 7, but the report names image block 6, since socket 2
  // holds its image one block further on. Mask 0b0100 is DUT 2 alone.
  EXPECT_THAT(rig.Run().host().reports(), ElementsAre(FieldsAre(PROGRAM, 0b0100, 6u, 1u, 0xA0)));
  ExpectStampedImage(rig, {1, 3, 4});
  EXPECT_TRUE(rig.Printed("m_uSdelayBusyPoll = #350(uS)\n"));
  // The state machine takes its delay in units of 48 to the microsecond, so 350 becomes 16800.
  // When the processor does the polling, the register stays at 0.
  EXPECT_EQ(rig.Run().fpga().Peek(fpga::kBusyWait), ByMachine() ? 350u * 48 : 0);
}

TEST(CoreOptions, WithoutPipeliningAPageIsJudgedBeforeTheNextIsFetched) {
  for (const uint32_t bus : {0u, uint32_t{BUS_NO_PIPELINING}}) {
    Rig rig(kSkipId, With({.bus = bus, .layout = LAYOUT_NO_STATE_MACHINE}, Tiny()));
    // The zero at byte 517 spoils page 1 of block 3 as soon as it is fetched, while page 0 of that
    // block fails to program. The error that ends the job therefore tells which came first: with
    // pipelining the fetch, without it the program status.
    rig.Fpga(bus != 0 ? kAcceleratedFpga : kStandardFpga).StopOnFailure().PatchImage(3, 1, 517, {0});
    rig.Socket(1).fail_program = {{3, 0}};
    EXPECT_THAT(TraceOf(rig), Not(HasSubstr("machine")));
    EXPECT_TRUE(bus != 0 ? rig.EndsWith(RESULT_PROGRAM_FAILED) : rig.Raises(ERR_GENERAL, "m_DataWidth"));
  }
}

// ---- Several dies ----

// The stamped block lies on the second die in socket 2, and on the first in the others.
sim::Device TwoDies(uint32_t layout) {
  sim::Device device = With({.layout = layout}, Tiny());
  // A die has its ID, its chip enable pin and its first and last block: 0 to 2 and 3 to 11.
  // Stamped block 2 sits one further on in socket 2, at block 3, and so crosses to the second die.
  device.dies = {{0xB1, PIN_CE, 0, 2}, {0xB2, PIN_EXT1, 3, 11}};
  return device;
}

TEST_P(CoreDevices, EachSocketIsServedOnItsOwnDie) {
  for (const uint32_t layout : {uint32_t{SUBTRACT_STARTBLK}, uint32_t{LAYOUT_ERASE_USING_BBM}}) {
    SCOPED_TRACE(layout);
    Rig rig = StampingRig(TwoDies(layout));
    // A chunk of three blocks is as long as the first die. Sockets without a shift change dies
    // between chunks, whereas socket 2 has to change within one.
    rig.Fpga(Engine()).ChunkBlocks(3).job().read_socket = 2;
    // One initialization serves the good cycle and all the faulty ones after it.
    Initialized(rig);
    const std::vector<Step> steps = {Step::kIdCheck, Step::kErase,  Step::kBlankCheck,
                                     Step::kProgram, Step::kVerify, Step::kRead};
    // The zero preset in block 3 of socket 2 is on the second die, so the blank check can pass
    // only if the erase got there too.
    RunCycle(rig, MixedDevices(2, {.presets = {{{3, 3}, 0, {0}}}}), steps);
    EXPECT_TRUE(rig.Passes());
    ExpectStampedImage(rig);
    EXPECT_EQ(rig.ReadBack(1, 3), rig.ImagePage(1, 3));
    EXPECT_EQ(rig.ReadBack(3, 0), rig.ImagePage(3, 0));

    const struct {
      uint32_t socket;
      sim::Socket faults;
      AlgorithmTypes::DEV_OP_E op;
      PageAddress reported;
    } kCases[] = {
        // The first die's ID on both.
        {2, {.device_id = 0xB1}, ID_CHECK, {0, 0}},
        // The only socket whose first chunk would end on the second die.
        {2, {.fail_erase = {0}}, ERASE, {0, 0}},
        // The last page before a die is switched.
        {1, {.fail_program = {{2, 3}}}, PROGRAM, {2, 3}},
        {3, {.fail_program = {{1, 3}}}, PROGRAM, {1, 3}},
    };
    // A fault in one socket must be reported for that socket alone, and the other three must still
    // receive the whole stamped image.
    for (const auto& each : kCases) {
      RunCycle(rig, MixedDevices(each.socket, each.faults), steps);
      EXPECT_TRUE(rig.FailsOnly({each.socket}));
      EXPECT_TRUE(rig.Fails(each.socket, each.op, each.reported));
      ExpectStampedImage(rig, SocketsBut(each.socket));
    }
  }
}

// ---- The one-time-programmable area ----

// Sectors 12 and 13 of the image are 16 words each, for pages 2 and 3 of the area.
sim::Device WithOtp(sim::Device device, bool confirms = true) {
  // An item gives the image sector first and the page and start column in the area last. Column 4
  // counts in words: it is byte 8 on an x16 device and byte 4 on an x8 one, where a sector of 16
  // words is 32 or 16 bytes.
  device.otp = sim::OtpArea{.entry_commands = {0x29, 0x17, 0x04, 0x19},
                            .items = {{12, 0, 2, 4}, {13, 0, 3, 0}},
                            .sector_words = 16};
  if (confirms) {
    device.otp->read_confirm = 0x30;
    device.otp->program_confirm = 0x10;
  }
  return device;
}

Data OtpPage(Rig& rig, uint32_t socket, uint32_t page) { return rig.Chip(socket).OtpPage({0, page}); }

TEST_P(CoreDevices, OtpItemsFollowTheChunkThatHoldsThem) {
  Rig rig(kSkipId, WithOtp(TinyLarge16()));
  // With 13 blocks to a chunk, sector 12 is the last of the first chunk and sector 13 belongs to
  // the second, so the two items are handled at different times.
  rig.Fpga(Engine()).ChunkBlocks(13).ThenRead(2);
  // After the four entry commands comes an ordinary read of the first item: column 4 in two
  // cycles, then page 2 in two cycles, then the confirm.
  EXPECT_THAT(TraceOf(rig), HasSubstr("WaitUS 50000; PinLevelSet 8 0; command 29; command 17; command 04; "
                                      "command 19; command 00; address 04 04 04 04; address 00 00 00 00; "
                                      "address 02 02 02 02; address 00 00 00 00; command 30; "
                                      "PinLevelSet 8 0; WaitMS 5"));
  EXPECT_TRUE(rig.Passes());
  EXPECT_TRUE(rig.HoldsImage(4, 0, 0, 10));
  EXPECT_EQ(OtpPage(rig, 4, 2), Erased(2064).With(8, rig.ImagePage(12, 0).Part(0, 32)));
  EXPECT_EQ(OtpPage(rig, 1, 3), Erased(2064).With(0, rig.ImagePage(13, 0).Part(0, 32)));
  EXPECT_EQ(rig.ReadBack(12, 0), rig.ImagePage(12, 0).Part(0, 32).PaddedTo(2064));
  EXPECT_EQ(rig.ReadBack(13, 0), rig.ImagePage(13, 0).Part(0, 32).PaddedTo(2064));
}

TEST(CoreOtp, SectorGroupsAndNoConfirms) {
  // Twelve sectors of 4 pages by 528 bytes fill the image up to byte 25344, and two sectors of 16
  // bytes follow. Both items thus come from what counts as page 0 of block 12, the second starting
  // at byte 16.
  Rig rig(kSkipId, Adjusted(WithOtp(Tiny(), /*confirms=*/false), [](sim::Records& records) {
            records.sector_groups = {{1, 0, 4 * 528, 12}, {1, 12 * 4 * 528, 16, 2}};
          }));
  EXPECT_TRUE(rig.Passes());
  EXPECT_EQ(OtpPage(rig, 1, 2), Erased(528).With(4, rig.ImagePage(12, 0).Part(0, 16)));
  EXPECT_EQ(OtpPage(rig, 1, 3), Erased(528).With(0, rig.ImagePage(12, 0).Part(16, 16)));
}

TEST(CoreOtp, Failures) {
  Rig rig(kSkipId, WithOtp(TinyLarge16()));
  // Sector 12 alone stays selected. Its first word is left blank, so an empty area first differs
  // from the image, and a programmed one first fails the blank check, at the second word.
  rig.Deselect({{0, 11}, {13, 13}}).PatchImage(12, 0, 0, Hex("FF FF 7F FF"));
  const PageAddress second_word = {0, 2 + 4 + 1};  // page, column and word add up

  EXPECT_TRUE(rig.Steps({Step::kVerify}).EndsWith(RESULT_VERIFY_FAILED));
  // Nothing has been programmed yet, so all four DUTs fail at once, hence mask 0xF.
  EXPECT_THAT(rig.Run().host().reports(), ElementsAre(FieldsAre(VERIFY, 0xF, 0u, second_word.page, 0x7FFF)));
  EXPECT_TRUE(rig.Steps({Step::kProgram, Step::kBlankCheck}).EndsWith(RESULT_NOT_BLANK));
  EXPECT_TRUE(rig.Fails(1, BLANK_CHECK, second_word));
  EXPECT_EQ(OtpPage(rig, 1, 3), Erased(2064));

  for (const uint32_t forced : {0, 1}) {
    sim::Programmer& programmer = Initialized(rig.Set("Force OTP Blank Check", forced));
    programmer.PowerUp();
    programmer.Do(Step::kProgram);
    // Once sector 12 is deselected, the blank check has no reason to look at the area and passes
    // although data is there. The forced setting makes it look anyway, and it fails.
    programmer.host().BlockSelSet(BLOCK_LIST_PROGRAM, 12, false);
    EXPECT_EQ(programmer.Do(Step::kBlankCheck), !forced);
    programmer.PowerDown();
  }

  // A chip that never gets ready and one that reports a failure must both be blamed. Program
  // errors name the page alone, 2, without the column and word that verify adds.
  rig.Steps({Step::kProgram}).Socket(3).stays_busy = sim::Hang{sim::Hang::kProgram, {0, 2}};
  rig.Socket(4).fail_program = {{0, 2}};
  EXPECT_TRUE(rig.FailsOnly({3, 4}));
  EXPECT_TRUE(rig.Fails(4, PROGRAM, PageAddress{0, 2}));
  EXPECT_TRUE(rig.Fails(3, PROGRAM, PageAddress{0, 2}));
  EXPECT_TRUE(rig.StopOnFailure().EndsWith(RESULT_PROGRAM_FAILED));
}

}  // namespace
