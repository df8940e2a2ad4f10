// The first Program's work: marking and filling bad blocks, and the scheme's pre-programmed blocks.
#include "tests/algorithm/CoreRig.h"

namespace {

// ---- Blocks that the scheme declares bad ----

// Declares blocks 5 and `kOther` bad in socket 2, and block 5 in socket 4.
template <MARK_BAD_E kMode, uint32_t kOther = 7>
struct DeclaresBad : BBMgr_Skip {
  using BBMgr_Skip::BBMgr_Skip;
  MARK_BAD_E GetBlocksToMarkBad(PerDut<std::span<const uint32_t>>& lists, Bytes page_data,
                                uint32_t& pages) override {
    // Static, because the spans put into the lists point at this array and must stay valid after
    // the return.
    static constexpr uint32_t kBlocks[] = {5, kOther};
    lists[DutOf(2)] = kBlocks;
    lists[DutOf(4)] = std::span(kBlocks, 1);
    Put8(page_data, 517, 0x0B);
    // The mark goes into the first three pages of a block, so page 3 of a marked block is still
    // erased.
    pages = 3;
    return kMode;
  }
  void CleanUpGetBlocksToMarkBad() override { dbgprintf("<cleaned up>"); }
};

TEST(CoreMarking, DeclaredBlocksAreMarkedWhereTheyWereGoodAndSkipped) {
  Rig rig = RigFor<DeclaresBad<MARK_BAD_WRITE>>(Tiny());
  EXPECT_TRUE(rig.Bad(2, {5}).ChunkBlocks(3).AfterOtherDevices({}).Passes());
  const Data mark = Erased(528).With(517, {0x0B});
  EXPECT_EQ(rig.Page(4, 5, 0), mark);
  EXPECT_EQ(rig.Page(2, 7, 2), mark);
  EXPECT_TRUE(rig.IsPageErased(2, 7, 3));
  // Block 5 was bad in socket 2 before it was declared, so it must not be written there, although
  // socket 4 gets its mark in the same block.
  EXPECT_EQ(std::ranges::count(rig.Chip(2).history().programmed, 5u, &PageAddress::block), 0);
  EXPECT_TRUE(rig.HoldsImage(1, 0, 0, 10));
  // With 5 and 7 both skipped, image block 5 goes to 6 and image block 6 to 8. Socket 4 skips just
  // 5 and stays one block behind.
  EXPECT_TRUE(rig.HoldsImage(2, 8, 6, 4));
  EXPECT_TRUE(rig.HoldsImage(4, 6, 5, 5));
  EXPECT_TRUE(rig.Printed("<cleaned up>"));
}

TEST(CoreMarking, UnwrittenMarksAreNotMissedAtPowerDown) {
  // No Program step runs, so the declared marks are never written, and power down must accept
  // that.
  EXPECT_TRUE(RigFor<DeclaresBad<MARK_BAD_WRITE>>(Tiny()).Steps({Step::kErase}).Passes());

  Rig rig = RigFor<DeclaresBad<MARK_BAD_TABLE_ONLY>>(Tiny());
  EXPECT_TRUE(rig.Passes());
  // In this mode the block is skipped as bad, but nothing is written into it.
  EXPECT_TRUE(rig.IsErased(4, 5));
  EXPECT_TRUE(rig.HoldsImage(4, 6, 5));
}

TEST(CoreMarking, Failures) {
  Rig rig = RigFor<DeclaresBad<MARK_BAD_WRITE>>(Tiny());
  rig.Socket(2).fail_program = {{7, 2}};
  EXPECT_TRUE(rig.FailsOnly({2}));
  // A failed mark is reported at the physical block, since that block holds no part of the image.
  EXPECT_TRUE(rig.Fails(2, PROGRAM, PageAddress{7, 2}));
  EXPECT_TRUE(rig.HoldsImage(1, 0, 0, 10));
  EXPECT_TRUE(rig.StopOnFailure().EndsWith(RESULT_PROGRAM_FAILED));
  // Marks are written before the image, so a job that stops at one has left the other sockets
  // empty.
  EXPECT_TRUE(rig.IsErased(1, 0));
  EXPECT_EQ(rig.Run().fpga().ActiveDuts(), 0b1011);

  sim::Programmer& programmer = Initialized(rig);
  EXPECT_TRUE(programmer.PowerUp());
  // A second power up without a power down between them finds the first one's data still held and
  // is refused. The power down below then lets the rig finish normally.
  EXPECT_FALSE(programmer.PowerUp());
  EXPECT_TRUE(rig.Raises(ERR_GENERAL, "Memory Leak Detected"));
  programmer.PowerDown();
  rig.Finish();

  // The device's last block is 11, so declaring block 12 must be an error of the block map.
  EXPECT_TRUE((RigFor<DeclaresBad<MARK_BAD_WRITE, 12>>(Tiny()).Raises(ERR_BLOCK_MAP)));
}

// ---- Blocks that were found bad ----

struct ErasesAndFills : BBMgr_Skip {
  using BBMgr_Skip::BBMgr_Skip;
  bool FillBadBlocksWithZeros() override { return true; }
  bool EraseBadBlockBeforeFillWithZeros() override { return true; }
};

TEST(CoreFilling, TwoPagesAreZeroedWhereTheBlockIsBadAndFailuresAreNoNews) {
  Rig rig(kSkipId, Tiny());
  // Both pages to be zeroed in socket 4's bad block fail to program, yet the job must pass: the
  // block was given up already.
  rig.Bad({{2, {3}}, {4, {6}}}).ChunkBlocks(3).Socket(4).fail_program = {{6, 0}, {6, 1}};
  EXPECT_TRUE(rig.Set("Fill bad block with zero", 2).IsUntouchedBad(2, 3));

  EXPECT_TRUE(rig.Set("Fill bad block with zero", 1).Passes());
  EXPECT_EQ(rig.Page(2, 3, 0) + rig.Page(2, 3, 1), Filled(2 * 528, 0));
  EXPECT_EQ(std::ranges::count(rig.Chip(2).history().programmed, 3u, &PageAddress::block), 2);
  EXPECT_TRUE(rig.HoldsImage(1, 0, 0, 10));
}

TEST(CoreFilling, TheEraseReachesOnlyTheSocketsWhereTheBlockIsBad) {
  Rig rig = RigFor<ErasesAndFills>(Tiny());
  // There is no Erase step, so any erase in a chip's history comes from the filling. Socket 3
  // fails its erase, which must not count against it.
  rig.Bad({{2, {10}}, {3, {10}}}).Steps({Step::kProgram}).Socket(3).fail_erase = {10};
  EXPECT_THAT(TraceOf(rig), HasSubstr("command D0; command 70; SocketStateSet 1 4"));
  EXPECT_TRUE(rig.Passes());
  EXPECT_THAT(rig.Chip(1).history().erased, IsEmpty());
  EXPECT_EQ(rig.Page(2, 10, 1), Filled(528, 0));
  EXPECT_TRUE(rig.IsErased(2, 10, 2));
}

TEST(CoreFilling, Scheme0x58MarksEverySectionOfEveryPage) {
  const auto run = [](sim::Device device) {
    Rig rig(kSkipId,
            Adjusted(device, [](sim::Records& records) { records.params.schemeSetting = "Layout"; }));
    rig.Set({{"Layout", kSkipId}, {"Bad block handling type", 0x58}}).Steps({Step::kProgramVerify});
    // A zero in the first spare byte makes block 1 bad from the start. Its page is programmed
    // again when the marks go in, so rewrites have to be allowed.
    rig.Preset(2, 1, 0, device.MainBytes(), {0}).AllowRewrites();
    return rig;
  };
  Rig rig = run(Nand(4, 3, 2048, 54, 8, 1));
  EXPECT_TRUE(rig.Passes());
  // A mark goes to byte 5 of each 16-byte section of the spare area. The last, 2048 + 5 + 3 * 16 =
  // 2101, is the final byte of the page, so the device with 53 spare bytes below is one byte too
  // small.
  EXPECT_EQ(rig.Page(2, 1, 2), Erased(2102).With(2053, {0}).With(2069, {0}).With(2085, {0}).With(2101, {0}));
  EXPECT_TRUE(rig.HoldsImage(1, 0, 0, 3));

  for (const sim::Device& device : {TinyLarge16(), Nand(4, 3, 2048, 53, 8, 1)}) {
    EXPECT_TRUE(run(device).Raises(ERR_CONFIG, "MarkBadBlock() can only run with large page device!"));
  }
}

// ---- Pre-programmed blocks ----

// Logical blocks 1 and 4 go ahead into blocks 9 and 10, and a block that is not the image's into block 11.
struct PreProgramming : BBMgr_Skip {
  using BBMgr_Skip::BBMgr_Skip;
  uint32_t GetNumBlocksPreProg() override { return 3; }
  // Gives the target block through phys and returns the image block to put there, or kNoBlock when
  // the image has none for it.
  uint32_t GetPreProgBlock(uint32_t index, PerDut<uint32_t>& phys) override {
    phys = SameOnAllDuts(9 + index);
    return std::array{1u, 4u, kNoBlock}[index];
  }
  PageData PageDataGet(uint32_t blk, uint32_t page, ImagePageInfo& info) override {
    const Bytes data = ChunkPage(blk, page, info);
    // Block 11 gets its contents here: byte 0 is 0xA0 plus the page number, so page 3 starts with
    // 0xA3.
    if (blk == m_dev_blocks - 1) Put8(data, 0, 0xA0 + page);
    return PageData::Gang(data);
  }
};

// Its sector table has the first and the last block only, like this build's.
Rig PreProgrammingRig() {
  return RigFor<PreProgramming>(Adjusted(SmallPage8(12, 4, 3), [](sim::Records& records) {
    records.sectors = {records.sectors.front(), records.sectors.back()};
  }));
}

RUN_ON_BOTH_ENGINES(CorePreProgramming);

TEST_P(CorePreProgramming, BlocksGoFirstAndOnceInEveryPowerCycle) {
  Rig rig = PreProgrammingRig();
  EXPECT_TRUE(rig.Fpga(Engine()).ChunkBlocks(3).AfterOtherDevices({}).Passes());
  EXPECT_EQ(rig.Chip(1).history().programmed.front(), (PageAddress{9, 0}));
  EXPECT_TRUE(rig.HoldsImage(1, 9, 1));
  EXPECT_TRUE(rig.HoldsImage(1, 10, 4));
  EXPECT_EQ(rig.Page(1, 11, 3), Data{0xA3}.PaddedTo(528));
  // Image blocks 1 and 4 went to 9 and 10, and writing them again in the normal pass would fill
  // these places too.
  EXPECT_TRUE(rig.IsErased(1, 1));
  EXPECT_TRUE(rig.IsErased(1, 4));
  EXPECT_TRUE(rig.HoldsImage(1, 5, 5, 4));
}

TEST_P(CorePreProgramming, FailuresAreFoundBeforeTheImageGoesIn) {
  Rig rig = PreProgrammingRig();
  Initialized(rig.Fpga(Engine()));
  const struct {
    sim::Socket faults;
    AlgorithmTypes::DEV_OP_E op;
    PageAddress reported;
    OP_RESULT_E on_stop;
  } kCases[] = {
      {{.fail_program = {{9, 1}}}, PROGRAM, {1, 1}, RESULT_PROGRAM_FAILED},
      {{.fail_program = {{10, 3}}}, PROGRAM, {4, 3}, RESULT_PROGRAM_FAILED},
      {{.flip_bits = {{{11, 3}, 9, 1}}}, VERIFY, {11, 3}, RESULT_VERIFY_FAILED},
  };
  for (const auto& each : kCases) {
    for (const bool stop : {false, true}) {
      rig.Run().job().stop_on_failure = stop;
      RunCycle(rig, {{1, {}}, {2, each.faults}}, {Step::kProgram});
      EXPECT_TRUE(rig.Fails(2, each.op, each.reported));
      // Without stopping, socket 1 must finish its work in spite of the fault in socket 2. Reports
      // name image blocks 1 and 4 for physical 9 and 10, but block 11 by its own number, as it has
      // no image block.
      EXPECT_TRUE(stop ? rig.EndsWith(each.on_stop) : rig.FailsOnly({2}));
      EXPECT_TRUE(stop ? rig.IsErased(1, 0) : rig.HoldsImage(1, 10, 4));
    }
  }
}

TEST(CorePreProgrammed, ASecondInitializePutsBackOnlyWhatWasTakenOut) {
  Rig rig = PreProgrammingRig();
  // Block 4 is deselected by the user, block 1 by the driver once it has been pre-programmed. A
  // new Initialize has to tell the two apart and bring back just block 1.
  sim::Programmer& programmer = Initialized(rig.Deselect({{4, 4}}));
  RunCycle(rig, {{1, {}}}, {Step::kProgram});
  EXPECT_TRUE(rig.IsErased(1, 10));
  EXPECT_FALSE(rig.Selected(1));

  EXPECT_TRUE(programmer.Initialize());
  EXPECT_TRUE(rig.Selected(1));
  EXPECT_FALSE(rig.Selected(4));
}

}  // namespace
