// Erase, blank check, program, verify and read, and what each makes of a device that fails.
#include "tests/algorithm/CoreRig.h"

namespace {

using sim::Hang;
using testing::FieldsAre;

// The order matters: the blank check has to see the device after the erase and before any data is
// programmed.
const std::vector<Step> kWholeJob = {Step::kErase, Step::kBlankCheck, Step::kProgram, Step::kVerify};

// Only this socket has failed, and the others hold the stamped image.
void ExpectOnlyFailure(Rig& rig, uint32_t socket, AlgorithmTypes::DEV_OP_E op, PageAddress logical) {
  // The address is expected as the scheme counts it, not as the chip does. The image check on the
  // remaining sockets proves that the failure did not disturb their work.
  EXPECT_TRUE(rig.FailsOnly({socket}));
  EXPECT_TRUE(rig.Fails(socket, op, logical));
  ExpectStampedImage(rig, SocketsBut(socket));
}

// Logical block 2 has a place of its own in socket 1 only. Socket 2 puts it past the device's end, socket 3
// nowhere, and socket 4 onto block 11, which the scheme does not count as its own.
struct LosesABlock : BBMgr_Skip {
  static constexpr uint32_t kBlock = 2;
  using BBMgr_Skip::BBMgr_Skip;
  PerDut<uint32_t> BlockNumTranslate(uint32_t logical) override {
    if (logical != kBlock) return BBMgr_Skip::BlockNumTranslate(logical, 0);
    // The entries are ordered by DUT, which runs against the socket numbers: the first is for
    // socket 4, then 3 and 2, and the last for socket 1. With twelve blocks, m_dev_blocks - 1 is
    // block 11.
    return {m_dev_blocks - 1, kNoBlock, m_dev_blocks + 0x4000, kBlock};
  }
  // Only socket 4 needs to be named here. Its block 11 exists on the device, so the number alone
  // does not show that it is no proper place, as it does for sockets 2 and 3.
  DutMask DutsWithoutPlace(uint32_t logical) override { return logical == kBlock ? DutBit(DutOf(4)) : 0; }
};

// ---- Erase ----

TEST(CoreErase, TheWholeDeviceButForBadAndDeselectedBlocks) {
  Rig rig(kSkipId, Tiny());
  // Block 3 is bad in socket 1 alone, so that socket sits out while the others still erase it.
  // Block 6 is bad everywhere and is erased nowhere.
  rig.Bad({{1, {3, 6}}, {2, {6}}, {3, {6}}, {4, {6}}}).Preset(2, 3, 2, 0, {0});
  sim::Programmer& programmer = Initialized(rig);
  for (const uint32_t block : {4, 9, 10}) programmer.host().BlockSelSet(BLOCK_LIST_ERASE, block, false);
  programmer.Run();
  EXPECT_TRUE(rig.Passes());
  // Block 10 lies beyond the scheme's blocks, where the selection has no say.
  EXPECT_THAT(rig.Chip(1).history().erased, ElementsAre(0, 1, 2, 5, 7, 8, 10, 11));
  EXPECT_THAT(rig.Chip(2).history().erased, ElementsAre(0, 1, 2, 3, 5, 7, 8, 10, 11));
}

TEST(CoreErase, ThroughTheSchemeEachSocketErasesItsOwnBlocks) {
  Rig rig = StampingRig(With({.layout = LAYOUT_ERASE_USING_BBM}, Tiny()));
  Initialized(rig).host().BlockSelSet(BLOCK_LIST_ERASE, 1, false);
  RunCycle(rig, MixedDevices(2, {.fail_erase = {6}}), kWholeJob);
  // The chip fails at its own block 6, but socket 2 has skipped its block 1, so with this layout
  // the failure is reported as logical block 5. Socket 3 goes from block 2 straight to 5, so its
  // ten logical blocks end at block 11.
  ExpectOnlyFailure(rig, 2, ERASE, {5, 0});
  EXPECT_THAT(rig.Chip(1).history().erased, ElementsAre(0, 2, 3, 4, 5, 6, 7, 8, 9));
  EXPECT_THAT(rig.Chip(3).history().erased, ElementsAre(0, 2, 5, 6, 7, 8, 9, 10, 11));
}

TEST(CoreErase, AFailureStopsAlsoWhileASocketIsOutForTheBlock) {
  Rig rig(kSkipId, Tiny());
  // Block 3 is bad in socket 1 and fails in socket 2, so the failure comes while socket 1 is
  // switched off. The erase must still stop there, and only socket 2 may stay off: the final mask
  // 0b1011 has socket 1 back on.
  rig.Bad(1, {3}).StopOnFailure().Socket(2).fail_erase = {3};
  EXPECT_TRUE(rig.EndsWith(RESULT_ERASE_FAILED));
  EXPECT_THAT(rig.Run().host().reports(), ElementsAre(FieldsAre(ERASE, 0b0100, 3u, 0u, 0xC0)));
  EXPECT_THAT(rig.Chip(4).history().erased, ElementsAre(0, 1, 2, 3));
  EXPECT_EQ(rig.Run().fpga().ActiveDuts(), 0b1011);
}

// ---- Failures of every kind ----

RUN_ON_BOTH_ENGINES(CoreFailures);

TEST_P(CoreFailures, AWrongIdAFailingEraseOrABusyChipCostsOnlyItsSocket) {
  Rig rig = StampingRig(Tiny());
  Initialized(rig.Fpga(Engine()).Set("Error bits allowed in one page", 4));
  const std::vector<Step> program_and_verify = {Step::kProgram, Step::kVerify};
  // A chip that stays busy while a page is read is reported under the running operation by the
  // state machine, but as READ by the processor.
  const auto by_machine_or_read = [](auto op) { return ByMachine() ? op : READ; };
  const struct {
    sim::Socket faults;  // of socket 2
    AlgorithmTypes::DEV_OP_E op;
    // Erase runs over the device's blocks and reports their own numbers, so block 6 stays 6. The
    // other operations go through the scheme, where block 6 of socket 2 is logical block 5 and
    // block 3 is logical block 2.
    PageAddress reported;
    OP_RESULT_E on_stop;
    std::vector<Step> steps = kWholeJob;
  } kCases[] = {
      {{.device_id = 0x75}, ID_CHECK, {0, 0}, RESULT_PASS},
      {{.stays_busy = Hang{Hang::kReset}}, READ, {0, 0}, RESULT_PASS},
      {{.fail_erase = {11}}, ERASE, {11, 0}, RESULT_ERASE_FAILED},
      {{.stays_busy = Hang{Hang::kErase, {6, 0}}}, ERASE, {6, 0}, RESULT_ERASE_FAILED},
      {{.stays_busy = Hang{Hang::kRead, {6, 2}}}, by_machine_or_read(BLANK_CHECK), {5, 2}, RESULT_NOT_BLANK},
      {{.stays_busy = Hang{Hang::kProgram, {6, 2}}}, PROGRAM, {5, 2}, RESULT_PROGRAM_FAILED},
      {{.stays_busy = Hang{Hang::kProgram, {3, 3}}}, PROGRAM, {2, 3}, RESULT_PROGRAM_FAILED},
      {{.stays_busy = Hang{Hang::kRead, {6, 2}}},
       by_machine_or_read(VERIFY),
       {5, 2},
       RESULT_VERIFY_FAILED,
       program_and_verify},
      {{.stays_busy = Hang{Hang::kRead, {3, 3}}}, READ, {2, 3}, RESULT_VERIFY_FAILED, program_and_verify},
  };
  for (const auto& each : kCases) {
    SCOPED_TRACE(&each - kCases);
    // Has to be reset for each case, because the second half of the previous round left it on.
    rig.Run().job().stop_on_failure = false;
    RunCycle(rig, MixedDevices(2, each.faults), each.steps);
    ExpectOnlyFailure(rig, 2, each.op, each.reported);

    if (each.on_stop == RESULT_PASS) continue;  // power-up has no result
    rig.Run().job().stop_on_failure = true;
    RunCycle(rig, MixedDevices(2, each.faults), each.steps);
    EXPECT_TRUE(rig.EndsWith(each.on_stop));
  }
}

TEST_P(CoreFailures, AFailingPageIsReportedOnceByItsOwnAddress) {
  Rig rig = StampingRig(Tiny());
  Initialized(rig.Fpga(Engine()).ChunkBlocks(4));
  const struct {
    const char* name;
    uint32_t socket;
    // The chip fails at the physical address and the host must be told the logical one. They
    // differ for socket 2, which skips its block 1, and for socket 3 from logical block 3 on,
    // which lies in its block 5. With chunks of four blocks, logical page {3, 3} ends the first
    // chunk.
    PageAddress physical, logical;
  } kCases[] = {
      {"the first", 2, {0, 0}, {0, 0}},
      {"the last of a block", 2, {2, 3}, {1, 3}},
      {"gang, before a per-DUT page", 2, {3, 0}, {2, 0}},
      {"per-DUT, before its socket is switched off", 3, {2, 1}, {2, 1}},
      {"per-DUT, before a gang page", 4, {2, 3}, {2, 3}},
      {"the last of a chunk", 3, {5, 3}, {3, 3}},
      {"the very last", 2, {10, 3}, {9, 3}},
  };
  for (const auto& each : kCases) {
    SCOPED_TRACE(each.name);
    const sim::Sockets sockets = MixedDevices(each.socket, {.fail_program = {each.physical}});
    rig.Run().job().stop_on_failure = false;
    RunCycle(rig, sockets, {Step::kProgram});
    ExpectOnlyFailure(rig, each.socket, PROGRAM, each.logical);
    EXPECT_THAT(rig.Run().host().reports(), ElementsAre(testing::Field(&sim::FailureReport::expected, 0xC0)));

    rig.Run().job().stop_on_failure = true;
    RunCycle(rig, sockets, {Step::kProgram});
    EXPECT_TRUE(rig.EndsWith(RESULT_PROGRAM_FAILED));
    // Socket 1 has no shift, so its physical addresses equal the logical ones. Its last programmed
    // page must be the one that failed in the other socket, because the page under way is finished
    // in all sockets.
    EXPECT_EQ(rig.Chip(1).history().programmed.back(), each.logical) << "no further page may be started";
  }

  // While some sockets are off for a page, the host's "stop" does not count.
  RunCycle(rig, MixedDevices(2, {.fail_program = {{3, 2}}}), {Step::kProgram});
  ExpectOnlyFailure(rig, 2, PROGRAM, {2, 2});
}

TEST_P(CoreFailures, AStopRequestEndsEachOperationBetweenBlocks) {
  Rig rig(kSkipId, Tiny());
  sim::Programmer& programmer = Initialized(rig.Fpga(Engine()));
  const auto stop_after_one_block = [&](Step step, const sim::Sockets& sockets) {
    // The state machine asks the host once more before it starts a blank check, program or verify.
    // The stop is therefore set for the third check instead of the second, so that block 0 is done
    // in either case and block 1 is not begun.
    const bool asks_up_front = ByMachine() && step != Step::kErase && step != Step::kRead;
    programmer.job().stop_from_check = programmer.host().stop_checks() + (asks_up_front ? 3 : 2);
    RunCycle(rig, sockets, {step});
    EXPECT_TRUE(rig.EndsWith(RESULT_STOPPED));
  };

  stop_after_one_block(Step::kErase, MixedDevices());
  EXPECT_THAT(rig.Chip(1).history().erased, ElementsAre(0));
  stop_after_one_block(Step::kRead, MixedDevices());
  // The data in block 1 would fail the check if it were reached, so the empty report list proves
  // that the stop came first.
  stop_after_one_block(Step::kBlankCheck, MixedDevices(1, {.presets = {{{1, 0}, 0, {0}}}}));
  EXPECT_THAT(programmer.host().reports(), IsEmpty());

  // The page under way is still seen through.
  stop_after_one_block(Step::kProgram, MixedDevices(2, {.fail_program = {{0, 3}}}));
  EXPECT_TRUE(rig.Fails(2, PROGRAM, PageAddress{0, 3}));
  EXPECT_TRUE(rig.HoldsImage(1, 0, 0));
  EXPECT_TRUE(rig.IsErased(1, 1));

  // The contents are what the stopped programming left: block 0 holds the image and block 1 is
  // erased. Going on to block 1 would report a mismatch.
  stop_after_one_block(Step::kVerify, {{1, {.contents = rig.Chip(1).array()}}});
  EXPECT_THAT(programmer.host().reports(), IsEmpty());
}

TEST_P(CoreFailures, ABlockWithoutAPlaceIsLeftOutWhileErasedAndFailsOnlyItsSocketOtherwise) {
  constexpr uint32_t kBlock = LosesABlock::kBlock;
  sim::Device two_dies = Tiny();
  // The first die ends with block 2, the very block that gets lost, while block 11, where socket 4
  // would put it, lies on the second die. So the places of one logical block are spread over two
  // dies.
  two_dies.dies = {{0xB1, PIN_CE, 0, 2}, {0xB2, PIN_EXT1, 3, 11}};
  for (const sim::Device& device : {Tiny(), two_dies}) {
    SCOPED_TRACE(device.dies.size());
    Rig rig = RigFor<LosesABlock>(device);
    rig.Fpga(Engine()).BlankImageBlocks({kBlock, kBlock});
    Rig deselected = RigFor<LosesABlock>(device);
    deselected.Fpga(Engine()).BlankImageBlocks({kBlock, kBlock}).Deselect({{kBlock, kBlock}});
    ASSERT_TRUE(rig.Passes());
    ASSERT_TRUE(deselected.Passes());
    // A lost block whose image is blank costs nothing. The devices must end up just as if the
    // block had been deselected, so nothing may be written to the stray block 11 either.
    EXPECT_TRUE(rig.HoldsSameAs(deselected));

    // Blank check leaves socket 4's block 11 alone, and a read takes block 2 from there.
    Rig checked = RigFor<LosesABlock>(device);
    checked.Fpga(Engine()).Steps({Step::kBlankCheck}).ThenRead(4).Preset(4, 11, 0, 0, Hex("12 34"));
    EXPECT_TRUE(checked.Passes());
    EXPECT_EQ(checked.ReadBack(kBlock, 0).Part(0, 2), Hex("12 34"));

    Rig with_data = RigFor<LosesABlock>(device);
    with_data.Fpga(Engine());
    EXPECT_TRUE(with_data.FailsOnly({2, 3, 4}));
    EXPECT_TRUE(with_data.HoldsImage(1, 0, 0, 10));
    for (const uint32_t socket : {2, 3, 4}) {
      EXPECT_TRUE(with_data.Fails(socket, READ));
      EXPECT_TRUE(with_data.Logged("No room for image block 2 on Skt" + std::to_string(socket)));
      EXPECT_TRUE(with_data.HoldsImage(socket, 0, 0, kBlock));
      // Programming ends for these sockets at the lost block: blocks 0 and 1 with four pages each
      // make eight, and no later block is started.
      EXPECT_EQ(with_data.Chip(socket).history().programmed.size(), kBlock * 4u);
    }
  }

  Rig with_data = RigFor<LosesABlock>(Tiny());
  Rig verified = RigFor<LosesABlock>(Tiny());
  verified.Fpga(Engine()).Steps({Step::kVerify}).OnlySockets({1, 2});
  // Both sockets get the full contents of socket 1, so block 2 of socket 2 would even match. It
  // still has to fail, since the scheme gives that socket no place for the block.
  for (const uint32_t socket : {1, 2}) verified.Socket(socket).contents = with_data.Chip(1).array();
  EXPECT_TRUE(verified.FailsOnly({2}));
  EXPECT_TRUE(verified.Logged("No room for image block 2 on Skt2"));

  Rig stopped = RigFor<LosesABlock>(Tiny());
  stopped.Fpga(Engine()).StopOnFailure().OnlySockets({2});
  EXPECT_TRUE(stopped.EndsWith(RESULT_PROGRAM_FAILED));
}

TEST_P(CoreFailures, AnEmptySocketNeedsNoPlace) {
  Rig rig = RigFor<LosesABlock>(Tiny());
  // The scheme still reports sockets 2 to 4 as without a place for block 2, but they hold no
  // device, so this must not count as a failure.
  EXPECT_TRUE(rig.Fpga(Engine()).OnlySockets({1}).Passes());
}

// ---- Blank check ----

// Wants block 3 checked nowhere, and block 4 everywhere but in socket 3.
struct HasASayInBlankCheck : BBMgr_Skip {
  using BBMgr_Skip::BBMgr_Skip;
  bool BBMDisturbBlankCheck() override { return true; }
  PageData PageDataGet(uint32_t blk, uint32_t page, ImagePageInfo& info) override {
    PageData data = BBMgr_Skip::PageDataGet(blk, page, info);
    if (blk == 3) return PageData::None();
    // Clears the entry of socket 3 only. The page is then returned as a per-DUT set, so that the
    // other sockets keep their check.
    if (blk == 4) data.dut[DutOf(3)] = {};
    return PageData::Set(data.dut);
  }
};

RUN_ON_BOTH_ENGINES(CoreBlankCheck);

TEST_P(CoreBlankCheck, CoversWhatSelectionAndSchemeLeave) {
  Rig rig = RigFor<HasASayInBlankCheck>(Tiny());
  // Four error bits are allowed, yet the presets below differ from blank by a single bit and must
  // still fail: the blank check does not use that tolerance.
  Initialized(rig.Fpga(Engine()).Deselect({{6, 6}}).Set("Error bits allowed in one page", 4));
  const auto dirty = [](const std::vector<uint32_t>& blocks) {
    sim::Socket socket;
    for (const uint32_t block : blocks) socket.presets.push_back({{block, 3}, 527, {0xFE}});
    return socket;
  };
  // Socket 1 passes although three of its blocks are dirty: block 3 is excluded by the scheme, 6
  // is deselected and 10 lies past the ten checked blocks. Socket 3 is exempt from block 4 but not
  // from block 5, and block 9 is the last one that counts.
  RunCycle(rig, {{1, dirty({3, 6, 10})}, {2, dirty({4})}, {3, dirty({4, 5})}, {4, dirty({9})}},
           {Step::kBlankCheck});
  EXPECT_TRUE(rig.FailsOnly({2, 3, 4}));
  const uint32_t page = ByMachine() ? 3 : 3 + 527;  // the processor adds the word to the address
  EXPECT_THAT(rig.Run().host().reports(), ElementsAre(FieldsAre(BLANK_CHECK, 0b0100, 4u, page, 0xFFFF),
                                                      FieldsAre(BLANK_CHECK, 0b0010, 5u, page, 0xFFFF),
                                                      FieldsAre(BLANK_CHECK, 0b0001, 9u, page, 0xFFFF)));
}

// ---- Program ----

RUN_ON_BOTH_ENGINES(CoreProgram);

// The pages of block 0 end a word before their spare areas, and the chip computes the ECC of block 1.
struct ShortPagesAndChipEcc : BBMgr_Skip {
  using BBMgr_Skip::BBMgr_Skip;
  uint32_t NumWordsProgPerPageGet(uint32_t blk, uint32_t) override {
    return blk == 0 ? m_page_size - 1 : m_raw_page_size;
  }
  bool QueryExpOnChipECCState(uint32_t blk) override { return blk == 1; }
};

TEST_P(CoreProgram, TheSchemeDecidesHowMuchOfAPageCounts) {
  Rig rig = RigFor<ShortPagesAndChipEcc>(Tiny());
  rig.Fpga(Engine()).FillImageSpares({0, 2}).PatchImage(0, 0, 517, {0}).Deselect({{4, 5}});
  rig.Steps({Step::kProgram, Step::kVerify}).ThenRead(1);
  // Socket 2 passes because neither flip is compared: word 511 of block 0 is the first one beyond
  // the shortened page, and word 512 of block 1 is the first spare word, left to the chip's ECC.
  // The flips in sockets 3 and 4 sit just inside the compared range and must be found.
  rig.Socket(2).flip_bits = {{{0, 2}, 511, 1}, {{1, 2}, 512, 1}};
  rig.Socket(3).flip_bits = {{{1, 2}, 511, 1}};
  rig.Socket(4).flip_bits = {{{2, 2}, 527, 1}};
  EXPECT_TRUE(rig.FailsOnly({3, 4}));
  EXPECT_EQ(rig.Page(1, 0, 2), rig.ImagePage(0, 2).Part(0, 511).PaddedTo(528));
  EXPECT_EQ(rig.ReadBack(0, 2), rig.Page(1, 0, 2));
  EXPECT_TRUE(rig.HoldsImage(1, 1, 1, 3));
  EXPECT_TRUE(rig.IsErased(1, 4));
  EXPECT_TRUE(rig.HoldsImage(1, 6, 6, 4));
}

// Offers two blocks more than the image has.
struct BeyondTheImage : BBMgr_Skip {
  using BBMgr_Skip::BBMgr_Skip;
  // With an image of one block this offers blocks 0 to 2, so the test below can place data in
  // block 2, beyond the image's own block.
  uint32_t NumBlocksProgGet() override { return m_image_blocks + 2; }
  PageData PageDataGet(uint32_t blk, uint32_t page, ImagePageInfo& info) override {
    return PageData::Gang(ChunkPage(blk, page, info));
  }
};

TEST_P(CoreProgram, FreePagesAreLeftOutAsEachImageHasThem) {
  sim::Device device = Tiny();
  device.image_blocks = 1;
  for (const bool all_free_pages : {true, false}) {
    Rig rig = RigFor<BeyondTheImage>(device);
    rig.Fpga(Engine()).Set(all_free_pages ? "Skip Free Pages" : "Skip Last Free Space", 1).BlankImage();
    const Bytes image = Initialized(rig).host().image();
    const auto programmed = [&](const std::vector<PageAddress>& with_data) {
      Fill(image, kErased);
      // Only the last word of the page is changed, so a page counts as free only if it is looked
      // at to its very end. Page {2, 0} is page 8, and its word lies at 8 * 528 + 527 = 4751.
      for (const PageAddress& at : with_data) image[(at.block * 4 + at.page) * 528 + 527] = 0;
      RunCycle(rig, {{1, {}}}, {Step::kProgram, Step::kVerify});
      EXPECT_TRUE(rig.Passes());
      return rig.Chip(1).history().programmed;
    };
    using Pages = std::vector<PageAddress>;
    // One setting drops every free page, the other only those after the last page with data in a
    // block. With data in page 1 alone, the second still programs the empty page 0 before it.
    EXPECT_EQ(programmed({{0, 1}}), all_free_pages ? Pages({{0, 1}}) : Pages({{0, 0}, {0, 1}}));
    EXPECT_EQ(programmed({{0, 0}, {0, 3}, {2, 0}}), all_free_pages
                                                        ? Pages({{0, 0}, {0, 3}, {2, 0}})
                                                        : Pages({{0, 0}, {0, 1}, {0, 2}, {0, 3}, {2, 0}}));
  }
}

TEST_P(CoreProgram, TheSelectionIsAskedWithTheRecordsOffset) {
  Rig rig(kSkipId, Adjusted(Tiny(), [](sim::Records& records) { records.params.hostBlockOffset = 100; }));
  // The selection is asked for block number plus 100, so 102 deselects block 2. The entry for 1
  // matches no block that is asked about, and block 1 is programmed.
  EXPECT_TRUE(rig.Fpga(Engine()).Deselect({{1, 1}, {102, 102}}).Passes());
  EXPECT_TRUE(rig.HoldsImage(1, 0, 0, 2));
  EXPECT_TRUE(rig.IsErased(1, 2));
}

// ---- Verify ----

RUN_ON_BOTH_ENGINES(CoreVerify);

// `count` flipped bits of one page, eight to a byte from byte 100 on.
sim::Socket Flipping(PageAddress at, uint32_t count) {
  sim::Socket socket;
  for (uint32_t bit = 0; bit < count; ++bit) {
    // The remainder binds tighter than the shift, so the bits of a byte are taken in turn. Ten
    // errors fill byte 100 and take the two lowest bits of byte 101.
    socket.flip_bits.push_back({at, 100 + bit / 8, static_cast<uint8_t>(1 << bit % 8)});
  }
  return socket;
}

// With "Verify After Programming" the state machine must find the same in its one pass.
TEST_P(CoreVerify, EveryPageIsComparedOnItsOwnSocket) {
  for (const uint32_t interleaved : {0, 1}) {
    Rig rig = StampingRig(Tiny());
    Initialized(rig.Fpga(Engine()).ChunkBlocks(4).Set("Verify After Programming", interleaved));
    const struct {
      uint32_t socket;
      PageAddress physical, reported;  // a per-DUT page has the word added
    } kCases[] = {
        {2, {0, 0}, {0, 0}},       {3, {2, 0}, {2, 0}}, {3, {1, 3}, {1, 3}}, {3, {2, 1}, {2, 1 + 100}},
        {2, {3, 3}, {2, 3 + 100}}, {2, {4, 3}, {3, 3}}, {4, {9, 3}, {9, 3}},
    };
    for (const auto& each : kCases) {
      SCOPED_TRACE(testing::Message() << "case " << &each - kCases << ", interleaved " << interleaved);
      const sim::Sockets sockets = MixedDevices(each.socket, Flipping(each.physical, 1));
      rig.Run().job().stop_on_failure = false;
      RunCycle(rig, sockets, {Step::kProgramVerify});
      ExpectOnlyFailure(rig, each.socket, VERIFY, each.reported);

      rig.Run().job().stop_on_failure = true;
      RunCycle(rig, sockets, {Step::kProgramVerify});
      // When the state machine verifies within its programming pass, the job ends with the result
      // of the program step, although the failure itself is reported as VERIFY.
      EXPECT_TRUE(rig.EndsWith(interleaved && ByMachine() ? RESULT_PROGRAM_FAILED : RESULT_VERIFY_FAILED));
    }
    EXPECT_EQ(bool{rig.Printed("Verify After Programming - Skip separate Verify\n")},
              interleaved && ByMachine());

    rig.Run().job().stop_on_failure = false;
    RunCycle(rig, MixedDevices(2, Flipping({3, StampingScheme::kPartialPage}, 1)), {Step::kProgramVerify});
    ExpectOnlyFailure(rig, 2, VERIFY, {2, 2 + 100});
    RunCycle(rig, MixedDevices(3, Flipping({2, StampingScheme::kPartialPage}, 1)), {Step::kProgramVerify});
    EXPECT_TRUE(rig.Passes()) << "socket 3 does not get that page";
    RunCycle(rig, MixedDevices(3, {.flip_bits = {{{2, 0}, 9, 1}, {{2, 1}, 9, 1}}}), {Step::kProgramVerify});
    EXPECT_TRUE(rig.Fails(3, VERIFY, PageAddress{2, 0})) << "a gang page is settled before a per-DUT page";
    // The socket is fresh and nothing is programmed in this cycle, so the verify must fail even
    // where the setting would skip it after a program step.
    RunCycle(rig, {{1, {}}}, {Step::kVerify});
    EXPECT_TRUE(rig.Fails(1, VERIFY)) << "a verify of its own is never skipped";
  }
}

TEST_P(CoreVerify, BitErrorsAreToleratedUpToTheLimit) {
  for (const uint32_t interleaved : {0, 1}) {
    // The second device counts in 16-bit words. The same ten flipped bits then end at word 50
    // instead of byte 101, which is why the expected log texts differ.
    Rig rig = StampingRig(interleaved ? Tiny() : SmallPage16(12, 4, 2));
    rig.Fpga(Engine()).Set(
        {{"Error bits allowed in one page", 9}, {"Verify After Programming", interleaved}});
    Initialized(rig);
    const auto run = [&](uint32_t gang_errors, uint32_t per_dut_errors) {
      sim::Sockets sockets = MixedDevices(2, Flipping({6, 2}, gang_errors));
      sockets[1] = Flipping({2, 3}, per_dut_errors);
      // Eight errors in each of three pages make 24, well above the limit of 9. The socket passes
      // only because the count starts anew for each page and each socket.
      sockets[4].flip_bits = {
          {{5, 2}, 0, 0xFF}, {{5, 3}, 0, 0xFF}, {{2, 3}, 0, 0xFF}};  // each page has its own count
      RunCycle(rig, sockets, {Step::kProgramVerify});
    };
    run(9, 9);
    EXPECT_TRUE(rig.Passes());
    EXPECT_FALSE(rig.Logged("found ErrorBits") || rig.Logged("bit-errors"));
    EXPECT_EQ(bool{rig.Printed("Verify blk 5 page 2 - pass Skt2 (9 bit-errors)")}, ByMachine());

    run(10, 10);
    EXPECT_TRUE(rig.FailsOnly({1, 2}));
    const std::string counted = interleaved ? "ErrorBits#10 till byte#101" : "ErrorBits#10 till byte#50";
    EXPECT_TRUE(rig.Logged("Dut#3 found " + counted + " (in one page), block=#2, page =#3"));
    EXPECT_TRUE(rig.Logged(ByMachine() ? "Verify blk 5 page 2 - fail Skt2 (10 bit-errors)"
                                       : "Dut#2 found " + counted + " (in one page), block=#5, page=#2"));
    ExpectStampedImage(rig, {3, 4});
  }
}

TEST_P(CoreVerify, TheStateMachineCountsToFifteenOnly) {
  Rig rig(kSkipId, Tiny());
  rig.Fpga(Engine()).Set("Error bits allowed in one page", 16).Steps({Step::kProgram, Step::kVerify});
  // The limit of 16 is more than the state machine can count, so there 16 errors already fail. The
  // 800 of socket 4 are a multiple of 16: a four-bit counter that wrapped round would show none.
  rig.job().sockets = {{1, Flipping({5, 2}, 15)},
                       {2, Flipping({5, 2}, 16)},
                       {3, Flipping({5, 2}, 17)},
                       {4, Flipping({5, 2}, 800)}};
  EXPECT_TRUE(ByMachine() ? rig.FailsOnly({2, 3, 4}) : rig.FailsOnly({3, 4}));
}

TEST_P(CoreVerify, TheLevelShortensTheStateMachinesChecksToAtLeastOnePage) {
  for (const uint32_t level : {50, 10}) {
    Rig rig(kSkipId, Tiny());
    Initialized(rig.Fpga(Engine()).Set("Verify Level", level));
    // Of the four pages in a block, 50 percent leaves two, and 10 percent would leave none but is
    // raised to one. The processor checks all four whatever the level.
    const uint32_t checked = !ByMachine() ? 4 : level == 50 ? 2 : 1;
    sim::Sockets sockets;
    // Socket n has its error in page n - 1, so the number of failing sockets equals the number of
    // pages checked.
    for (const uint32_t socket : kEverySocket) sockets[socket] = Flipping({7, socket - 1}, 1);
    for (const auto& steps : {std::vector{Step::kBlankCheck}, std::vector{Step::kProgram, Step::kVerify}}) {
      RunCycle(rig, sockets, steps);
      for (const uint32_t socket : kEverySocket) {
        EXPECT_EQ(rig.Run().host().HasFailed(socket), socket <= checked) << level << "%, socket " << socket;
      }
    }
  }
}

// ---- Read ----

// Reads one block more than it programs, but never a page 1.
struct ReadsMore : BBMgr_Skip {
  using BBMgr_Skip::BBMgr_Skip;
  uint32_t NumBlocksProgGet() override { return 3; }
  uint32_t NumBlocksReadGet() override { return 4; }
  Bytes PageDataGetRead(uint32_t blk, uint32_t page, ImagePageInfo& info) override {
    // An empty result leaves the page out of the read, and its place in the image then stays
    // erased.
    return page == 1 ? Bytes() : ImagePage(blk, page, info);
  }
  void NewImageDataNotify() override { dbgprintf("<new image>"); }
};

TEST(CoreRead, GivesOneSocketsBlocksWhateverIsSelected) {
  Rig rig = RigFor<ReadsMore>(Tiny());
  // Block 1 of socket 2 is bad, so logical blocks 2 and 3 are read from its blocks 3 and 4, where
  // the presets lie. Logical block 2 is deselected and so not programmed, but it is read all the
  // same. The preset in block 5 must not show up, as it lies past the four blocks read.
  rig.Bad(2, {1}).Deselect({{2, 2}}).Preset(2, 3, 0, 0, Hex("12 34")).Preset(2, 4, 3, 527, {0x56});
  rig.Preset(2, 5, 0, 0, {0}).Steps({Step::kProgram}).ThenRead(2);
  EXPECT_TRUE(rig.Passes());
  EXPECT_EQ(rig.ReadBack(1, 0), rig.ImagePage(1, 0));
  EXPECT_EQ(rig.ReadBack(1, 1), Erased(528));
  EXPECT_EQ(rig.ReadBack(2, 0), Hex("12 34").PaddedTo(528));
  EXPECT_EQ(rig.ReadBack(3, 3), Erased(527) + Data{0x56});
  EXPECT_EQ(rig.ReadBack(4, 0), Erased(528));
  EXPECT_TRUE(rig.Printed("StdNand::Read()  blk 0 to 3\n<new image>"));

  // Block 4 of this socket is logical block 3, so the failure is reported there. When the read is
  // stopped by it, the scheme must not be told of a new image.
  rig.Socket(2).stays_busy = Hang{Hang::kRead, {4, 2}};
  EXPECT_TRUE(rig.FailsOnly({2}));
  EXPECT_TRUE(rig.Fails(2, READ, PageAddress{3, 2}));
  EXPECT_TRUE(rig.StopOnFailure().EndsWith(RESULT_READ_FAILED));
  EXPECT_FALSE(rig.Printed("to 3\n<new image>"));
}

TEST(CoreRead, ItsVerifyCoversTheBlocksThatWereRead) {
  Rig rig = RigFor<ReadsMore>(Tiny());
  EXPECT_TRUE(rig.Passes());
  // The first run covered the three blocks that are programmed. As part of a read, the verify goes
  // over four, and block 3 does not hold the image, so it fails at its first page.
  rig.job().operation = HOST_OP_READ;
  EXPECT_TRUE(rig.Fails(1, VERIFY, PageAddress{3, 0}));
}

}  // namespace
