// Initialize, power-up, the ID checks and power-down.
#include "tests/algorithm/CoreRig.h"

namespace {

TEST(CoreSetUp, EventLogOfAWholeJob) {
  Rig rig(kSkipId, Tiny());
  // Socket 3 is left out, so its line in the log reads "<disabled>" where the others have a count.
  rig.OnlySockets({1, 2, 4}).Bad({{1, {3, 7}}, {4, {3}}});
  rig.Set({{"Spare area", 2},
           {"Error bits allowed in one page", 16},
           {"Verify After Programming", 0},
           {"Verify Level", 100},
           {"bad block detection", 1}});
  EXPECT_TRUE(rig.Passes());
  // The whole log is compared line by line, so a line added, dropped, reworded or moved fails
  // here. Sockets are listed from 4 down to 1. Bad block detection asks the scheme for its style,
  // but this scheme names the default one, so the factory marks of sockets 1 and 4 still count.
  EXPECT_THAT(
      rig.EventLog(),
      testing::ElementsAreArray<std::string>({
          "FPGA version (0xC; revision 0)",
          "Using standard FPGA (0xC)",
          "Bad blocking scheme = Skip Bad Blocks",
          "Spare Area settings = ecc",
          "Error bits allowed in one page=16",
          "Verify After Programming=0",
          "Verify Level=100",
          "WARNNING! Use BBM specified BB mark style, this should normally only be for RE-PROGRAMMING!",
          "Please NOT put on programmed chips and blank chips together!",
          "BBM Use BBMARK_DEFAULT BB mark style",
          "While an addressed error report, The address is formatted as:",
          "BITS[31~12] == block index, BITS[11 ~ 0] == page index with in the block",
          "StdNand::IDCheckLoop: count = 256",
          "Skt4 bad blocks= < 1> 3,",
          "Skt3 bad blocks= <disabled> ",
          "Skt2 bad blocks= < 0>",
          "Skt1 bad blocks= < 2> 3, 7,",
      }));
}

struct UnknownStyle : BBMgr_Skip {
  using BBMgr_Skip::BBMgr_Skip;
  // Without bad block detection the scan keeps to the factory marks, so the case that uses this
  // scheme also sets it to 1.
  BBMARK_STYLE_E BB_QueryStyle() override { return BBMARK_STYLE_E{3}; }
};

struct RefusesBadBlocks : BBMgr_Skip {
  using BBMgr_Skip::BBMgr_Skip;
  // This is called for a bad block that was found, so its case gives socket 1 one. The non-zero
  // answer is what gets raised.
  int ReportBadBlock(DutMask, uint32_t) override { return 1; }
};

TEST(CoreSetUp, Refusals) {
  // Both helpers capture copies, since the change they return runs later, in the loop over the
  // table.
  const auto set = [](const char* name, uint32_t value) { return [=](Rig& rig) { rig.Set(name, value); }; };
  const auto record = [](auto change) { return [=](Rig& rig) { rig.job().device.adjust = change; }; };
  const struct {
    // Each change breaks one thing in a sound job. The hangs and the bad block 0 come with
    // StopOnFailure, because a fault of a device otherwise costs its socket and the job goes on.
    // Mark offset 16 is the first one refused, as the spare area has bytes 0 to 15.
    std::function<void(Rig&)> change;
    HOST_ERROR_E code;
    const char* message;
  } kCases[] = {
      {set("Error bits allowed in one page", 17), ERR_GENERAL,
       "Error bits allowed in one page exceeds maximum of 16"},
      {set("Verify After Programming", 2), ERR_GENERAL, "Unexpected setting for Verify After Programming"},
      {set("Verify Level", 75), ERR_GENERAL, "Unexpected setting for Verify Level"},
      {set("Verify Level", 0), ERR_GENERAL, "Unexpected setting for Verify Level"},
      {record([](sim::Records& r) { r.params.schemeSetting = "Layout"; }), ERR_GENERAL,
       "Missing parameter: Layout"},
      {record([](sim::Records& r) { r.parms.LayoutOptions = 0x100; }), ERR_GENERAL,
       "Error: No die info while die numbers > 1"},
      {[](Rig& rig) {
         rig.Fpga(kAcceleratedFpga).job().device.adjust = [](auto& r) { r.params.chip.aleStyle = 8; };
       },
       ERR_CONFIG, "m_AleStyle invalid"},
      {[](Rig& rig) { rig.Scheme(EntryOf<BBMgr_Skip, 16>); }, ERR_GENERAL,
       "bad block mark offset is over a spare size"},
      {[](Rig& rig) { rig.Scheme(EntryOf<UnknownStyle>).Set("bad block detection", 1); }, ERR_GENERAL,
       "Error: Unknown BB MARK STYLE"},
      {[](Rig& rig) { rig.Scheme(EntryOf<RefusesBadBlocks>).Bad(1, {3}); }, ERR_GENERAL,
       "Unknown error calling ReportBadBlock"},
      {[](Rig& rig) { rig.StopOnFailure().Socket(1).stays_busy = sim::Hang{sim::Hang::kReset}; }, ERR_GENERAL,
       "Unknown error calling ResetDie"},
      {[](Rig& rig) {
         rig.StopOnFailure().Socket(1).stays_busy = sim::Hang{sim::Hang::kRead, {5, 1}};
       },
       ERR_GENERAL, "Unknown error calling BadBlockMemUpdate"},
      {[](Rig& rig) { rig.StopOnFailure().Bad(1, {0}); }, ERR_GENERAL,
       "unexpected number or position of bad blocks see eventlog"},
  };
  for (const auto& each : kCases) {
    Rig rig(kSkipId, Tiny());
    each.change(rig);
    EXPECT_TRUE(rig.Raises(each.code, each.message));
    // Socket 2 has no fault of its own in these cases, so an erase there would mean that the
    // refusal came too late.
    EXPECT_THAT(rig.Chip(2).history().erased, IsEmpty());
  }
}

// The rig itself sees to it that nothing is left over and that the supplies go off.
TEST(CoreSetUp, EveryRefusedHostBufferRaises) {
  Rig rig(kSkipId, Tiny());
  // These settings bring in buffers that a plain job does not ask for: the two free-page tables
  // and the one for filling.
  rig.Bad(1, {3}).Set({{"Skip Free Pages", 1}, {"Fill00 to Initial BB", 1}, {"Fill bad block with zero", 1}});
  ASSERT_TRUE(rig.Passes());
  // The passing run tells how many requests there are, and the vector gets that many empty
  // strings, one to be filled in each round. A new buffer in the code makes the list at the end
  // one longer.
  std::vector<std::string> messages(rig.Run().host().buffer_requests());
  for (uint32_t request = 0; request < messages.size(); ++request) {
    // Requests count from 1. The check below has to be an ASSERT, because raised() is read right
    // after it and holds nothing if the run went through.
    rig.job().refuse_host_buffer = request + 1;
    ASSERT_TRUE(rig.Raises(ERR_GENERAL));
    messages[request] = rig.Run().raised()->message;
  }
  const std::string other = "Not enough host memory";  // page buffer; scan, filling and re-scan
  EXPECT_THAT(messages, ElementsAre("No enough memory m_PrimaryBadBlockInfo_p",
                                    "No enough memory m_SecondaryBadBlockInfo_p", other,
                                    "No enough space for m_pPageFreeStatus",
                                    "No enough space for m_pBlockLastFreeSpaceBgnPage", other, other, other));
}

TEST(CoreSetUp, WithoutASoundInitializeOnlyPowerDownWorks) {
  Rig rig(0x32, Tiny());
  sim::Programmer& programmer = rig.Start();
  // Power-down is tried before Initialize and again after it has failed. Both times it returns
  // true, while PowerUp and Erase raise; the supplies go off as the last part of it.
  EXPECT_THAT(TraceOf(programmer, [&] { EXPECT_TRUE(programmer.PowerDown()); }),
              testing::EndsWith("Supply3Set 0 1"));
  EXPECT_FALSE(programmer.Initialize());
  EXPECT_EQ(RaisedBy([&] { programmer.algorithm()->PowerUp(); }), "553 Initialization failed");
  EXPECT_EQ(RaisedBy([&] { programmer.algorithm()->Erase(); }), "553 Initialization failed");
  EXPECT_TRUE(programmer.PowerDown());
}

TEST(CoreSetUp, MaxAllowedCountsBelowTheBlockCountOnly) {
  Rig rig(kSkipId, Tiny());
  rig.Bad(1, {2, 3, 4});
  // Three bad blocks are more than this device's own limit. The setting 12 equals the block count
  // and is passed over, so that limit holds and socket 1 fails; 11 is taken.
  EXPECT_TRUE(rig.Set("BB: max allowed", 12).FailsOnly({1}));
  EXPECT_TRUE(rig.Set("BB: max allowed", 11).Passes());
  // Allowing 11 bad blocks leaves 12 - 11 = 1 block for the image. So block 1 stays erased even on
  // socket 2, which has no bad block at all.
  EXPECT_TRUE(rig.HoldsImage(2, 0, 0));
  EXPECT_TRUE(rig.IsErased(2, 1));
}

TEST(CoreSetUp, SecondInitializeTakesNothingMoreAndKeepsTheSchemesMark) {
  Rig rig(kSkipId, Tiny());
  rig.Scheme(EntryOf<BBMgr_Skip, 6>).Set({{"BB: mark position", 2}, {"Skip Free Pages", 1}});
  sim::Programmer& programmer = Initialized(rig);
  // Pool and host memory are both measured, so a second Initialize that takes new buffers without
  // giving back the old ones shows up in one of the two figures.
  const auto memory = [&] {
    return std::pair(LM_Phapi::PoolBytesInUse(), programmer.host().memory().in_use());
  };
  const auto before = memory();
  ASSERT_TRUE(programmer.Initialize());
  EXPECT_EQ(memory(), before);

  // Block 3 is marked at byte 6, the scheme's offset, and block 4 at byte 2, the one in the
  // setting. Only block 3 may be listed, also after the second Initialize.
  RunCycle(rig, {{1, {.presets = {{{3, 0}, 512 + 6, {0}}, {{4, 0}, 512 + 2, {0}}}}}}, {});
  EXPECT_TRUE(rig.Logged("Skt1 bad blocks= < 1> 3,"));
}

// ---- Power ----

TEST(CorePower, PinsAndSuppliesGoInOrder) {
  Rig rig(kSkipId, Adjusted(Tiny(), [](sim::Records& records) {
            records.params.pinSE = PIN_A9;
            records.pins.push_back({PIN_A9, 1});
          }));
  sim::Programmer& programmer = Initialized(rig);
  // HasSubstr wants these calls as one unbroken run, so a call put in between fails as much as a
  // swapped pair. The reset command FF comes after the supplies, the pins and the power state.
  EXPECT_THAT(TraceOf(programmer, [&] { programmer.PowerUp(); }),
              HasSubstr("PinLevelSet 169 0; PinLevelSet 12 0; PinLevelSet 179 0; PinLevelSet 8 1; "
                        "Supply1Set 180 0; Supply3Set 175 0; Supply2Set 800 1; "
                        "PinLevelSet 12 1; PinLevelSet 179 0; PinLevelSet 8 1; DevPowerStateSet 1; "
                        "PinLevelSet 8 1; PinLevelSet 8 0; command FF"));
  // On the way down the pins and the power state change first, and the supplies go off last.
  EXPECT_THAT(TraceOf(programmer, [&] { programmer.PowerDown(); }),
              testing::AllOf(HasSubstr("BBScanModeSet 0"),
                             testing::EndsWith("BBScanModeSet 1; PinLevelSet 8 1; PinLevelSet 12 0; "
                                               "DevPowerStateSet 0; Supply1Set 0 0; Supply2Set 0 0; "
                                               "Supply3Set 0 1")));

  rig.job().device.adjust = [](sim::Records& records) { records.parms.AdapterNo = kAdapterWithoutA19; };
  EXPECT_THAT(TraceOf(rig), Not(HasSubstr("PinLevelSet 179")));
}

TEST(CorePower, ChangedBadBlocksFailTheirSocketsAtPowerDown) {
  Rig rig(0x00, Tiny());  // without bad-block handling the marks are erased
  // Scheme 0x00 keeps no block back, so the marks are erased with everything else and the scan at
  // power-down no longer finds what the one at power-up found. Socket 4 is already lost at block
  // 9, where its erase fails.
  rig.Bad({{1, {3}}, {2, {3, 5}}, {4, {6}}}).AllowDataInBadBlocks().Socket(4).fail_erase = {9};
  EXPECT_TRUE(rig.FailsOnly({1, 2, 4}));
  EXPECT_TRUE(rig.Fails(1, READ, PageAddress{0, 0}));
  // In a socket mask the highest of the four bits is socket 1 and the lowest is socket 4. Block 3
  // was bad on sockets 1 and 2, which is 0x8 + 0x4 = 0xC; block 5 on socket 2 alone, which is 0x4.
  EXPECT_TRUE(rig.Logged("Inconsistent Bad Block Info: Block 3 was 0xC, now it's 0x0"));
  EXPECT_TRUE(rig.Logged("Inconsistent Bad Block Info: Block 5 was 0x4, now it's 0x0"));
  EXPECT_FALSE(rig.Logged("Block 6")) << "socket 4 was off by then";
  EXPECT_TRUE(rig.Printed("Erase Bad Blocks will be allowed in EraseFullDevice as None BBM selected.\n"));
  EXPECT_FALSE(rig.Logged("Erase Bad Blocks"));

  // The setting that turns off the image check turns off this comparison too, so the failed erase
  // on socket 4 is all that remains.
  EXPECT_TRUE(rig.Set("Check BB Marker In DataFile", 0).FailsOnly({4}));
}

// ---- Identity ----

TEST(CoreIdentity, PowerUpFindsWrongDevicesWhateverTheHostAnswers) {
  Rig rig(kSkipId, TinyLarge16());
  rig.Socket(1).device_id = 0x01B1;  // wrong in the upper byte only
  rig.Socket(3).device_id = 0x75;
  for (const bool stop : {false, true}) {
    rig.job().stop_on_failure = stop;
    EXPECT_TRUE(rig.FailsOnly({1, 3}));
    // One report covers both sockets: 0b1010 is socket 1 (0x8) and socket 3 (0x2). It is the same
    // whether the host answers to stop or to go on.
    EXPECT_THAT(rig.Run().host().reports(), ElementsAre(testing::FieldsAre(ID_CHECK, 0b1010, 0u, 0u, 0xB1)));
    EXPECT_TRUE(rig.Logged("StdNand::IDCheckLoop(): failed on socket(s): 1, 3, "));
    EXPECT_THAT(rig.Chip(1).history().erased, IsEmpty());
  }
}

TEST(CoreIdentity, WithoutTheSafetyCheckOnlyTheHostsOwnCheckLooks) {
  Rig rig(kSkipId, Tiny());
  rig.Set("forcely close safety ID check", 1).Socket(2).device_id = 0x75;
  EXPECT_THAT(TraceOf(rig), Not(HasSubstr("command 90")));
  EXPECT_TRUE(rig.Passes());
  EXPECT_TRUE(rig.Logged("had been forcely closed, NOT recommend!"));

  // The wrong device got through power-up and a whole job above. The ID step looks for itself,
  // whatever the setting says, and fails socket 2.
  EXPECT_TRUE(rig.Steps({Step::kIdCheck, Step::kProgram}).FailsOnly({2}));
  EXPECT_TRUE(rig.Fails(2, ID_CHECK));

  sim::Programmer& programmer = Initialized(rig.StopOnFailure());
  programmer.PowerUp();
  // The entire trace is compared: one ID read, and after the failure neither a second try nor
  // another command.
  EXPECT_EQ(TraceOf(programmer, [&] { EXPECT_FALSE(programmer.Do(Step::kIdCheck)); }),
            "PinLevelSet 8 0; command 90; address 00 00 00 00");
  programmer.PowerDown();
}

// A device that stops answering reads as all ones, which would pass for good blocks.
TEST(CoreIdentity, TheScanNoticesADeviceThatFallsSilent) {
  Rig rig(kSkipId, Adjusted(Tiny(), [](sim::Records& records) { records.params.chip.readBusyPolls = 0; }));
  for (const uint32_t socket : kEverySocket) rig.Socket(socket).busy_polls = 0;
  // The hang sets in at block 5, page 1, and with both poll counts at 0 it is the ID read at block
  // 6 that notices it. By itself this costs socket 2; with StopOnFailure the job raises.
  rig.Socket(2).stays_busy = sim::Hang{sim::Hang::kRead, {5, 1}};
  EXPECT_TRUE(rig.FailsOnly({2}));
  EXPECT_THAT(rig.Run().host().reports(), ElementsAre(testing::FieldsAre(ID_CHECK, 0b0100, 0u, 0u, 0xEC)));
  EXPECT_TRUE(rig.Logged("StdNand::BadBlockMemUpdate(): ID read failed at blk=6 on socket(s): 2, "));
  EXPECT_TRUE(rig.StopOnFailure().Raises(ERR_GENERAL, "Unknown error calling BadBlockMemUpdate"));
}

}  // namespace
