// The module as the host meets it: handshake, interface ladder, object pool and the host and board layer.
#include <cstring>

#include "algorithm/StdNand.h"
#include "include/ControllerRegisters.h"
#include "include/Handshake.h"
#include "tests/algorithm/CoreRig.h"

namespace {

// The search resumes one character after each hit, so overlapping matches count separately: "aa"
// is found twice in "aaa".
size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Sends a signal and answers whether one of the same number came back.
bool IsAnswered(os::SignalNumber number, os::Process process) {
  os::send(os::alloc(sizeof(ProgApiSignal), number), process);
  os::Signal* const answer = os::receive(number);
  // Only an answer that came back is freed here; the sent buffer is left to its receiver. The
  // pointer itself is const, so the return below still tells an answer from none.
  if (answer != nullptr) os::free_buf(answer);
  return answer != nullptr;
}

// ---- Handshake and destruction ----

TEST(CoreHandshake, DestroysOnceAndAcknowledgesEveryTime) {
  Rig rig(0x06, Tiny());
  sim::Programmer& programmer = Initialized(rig);
  // Bound by reference, so the checks after the destruction see the text that was added since the
  // handshake. A copy would still end where the handshake ended.
  const std::string& console = programmer.journal().console;
  EXPECT_THAT(console, testing::StartsWith("KSAlgorithm Constructed\nStdNand CtorInit\n"
                                           "LmAlgInit():  Received ptr to ProgAPI\n"
                                           "LmAlgInit():  Sent ptr to KSAlgorithm.\n"));

  EXPECT_TRUE(programmer.DestroyAlgorithm());
  // The second request finds no algorithm left but must be acknowledged like the first. The count
  // at the end proves that the destructor did not run again.
  EXPECT_TRUE(programmer.DestroyAlgorithm());
  EXPECT_THAT(console, testing::EndsWith("KSAlg Destruct: manual delete from LM_Phapi buffer\nStdNand dtor\n"
                                         "BBMgr_Qualcomm: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n"));
  EXPECT_EQ(Occurrences(console, "StdNand dtor"), 1u);
}

TEST(CoreHandshake, LaterSignalsAreUnknownAndTheModuleEndsWithItsProcess) {
  Rig rig(kSkipId, Tiny());
  sim::Programmer& programmer = rig.Start();
  const os::Process process = programmer.kernel().Hunt("lm_alg_main").value();
  // Once the handshake is over, even its own signal number counts as unknown. Both sends go
  // unanswered and each adds one line to the console, hence the count of 2 below.
  EXPECT_FALSE(IsAnswered(LM_ALG_API_SIG, process));
  EXPECT_FALSE(IsAnswered(77, process));
  EXPECT_EQ(Occurrences(programmer.journal().console, "LmAlgInit(): Received unknown signal\n"), 2u);

  programmer.DestroyAlgorithm();
  EXPECT_FALSE(IsAnswered(77, programmer.kernel().Hunt("lm_main").value()));
  EXPECT_TRUE(programmer.kernel().Hunt("lm_main"));
  // The lines above show that lm_main outlives the algorithm's destruction. Killing lm_alg_main is
  // what must take it away, so the order of these steps matters.
  os::kill_proc(process);
  EXPECT_FALSE(programmer.kernel().Hunt("lm_main"));
}

TEST(CoreHandshake, WithoutAnAlgorithmOnlyTheDestructionIsAnswered) {
  Rig rig(kSkipId, Tiny());
  rig.Start().DestroyAlgorithm();
  LM_Phapi::StartUp();
  // Takes all but four bytes of the pool, so that the process started below cannot get room for
  // its algorithm. It must come before the start, because creation is tried as soon as the process
  // runs.
  LM_Phapi::AlignedBufGet(LM_Phapi::kPoolBytes - 4);

  const os::Process process = os::create_process("starved", lm_alg_main, 4000, 13);
  os::start(process);
  EXPECT_THAT(
      rig.Run().journal().console,
      testing::ContainsRegex("Error at \\.\\.\\\\LM_Phapi.cpp line [0-9]+: unable to alloc [0-9]+ bytes\n"
                             "LmAlgInit\\(\\):  Unable to create algorithm.\n"));
  // With no algorithm there is no pointer to hand out, so the API signal gets no answer. The
  // destruct signal still does, so a host that cleans up after a failed start is not left waiting.
  EXPECT_FALSE(IsAnswered(LM_ALG_API_SIG, process));
  EXPECT_TRUE(IsAnswered(LM_ALG_DESTRUCT_SIG, process));
}

TEST(CoreHandshake, UnsuitableAdaptersShowOnTheConsoleBeforeThereIsAHost) {
  const auto on_adapter = [](uint32_t number, sim::Device device) {
    return Adjusted(device, [number](sim::Records& records) { records.parms.AdapterNo = number; });
  };
  // The number is one past the last legacy adapter while the pins are still laid out the legacy
  // way. The console complaint comes first, and the refusal of the OE pin follows as an error to
  // the host.
  Rig obsolete(kSkipId, on_adapter(kLastLegacyAdapter + 1, OnLegacyAdapter(Tiny())));
  EXPECT_TRUE(obsolete.Printed(": Obsolete ctor used; please use Parameterset with Pins\n"));
  EXPECT_TRUE(obsolete.Raises(ERR_NOT_SUPPORTED, "unsupported setting for OE pin"));

  // Unlike the case above, a wrong SE pin on this adapter costs only a console message: the job
  // still passes. With A9 in the records, the last rig prints no error at all.
  Rig wrong_pin(kSkipId, on_adapter(kAdapterJ731, Tiny()));
  EXPECT_TRUE(wrong_pin.Printed(": m_pinSE must be A9 on adapter J731\n"));
  EXPECT_TRUE(wrong_pin.Passes());
  Rig right_pin(kSkipId,
                Adjusted(on_adapter(kAdapterJ731, Tiny()), [](auto& r) { r.params.pinSE = PIN_A9; }));
  EXPECT_FALSE(right_pin.Printed("Error at"));
}

// ---- The interface ladder ----

// A pointer to a virtual member starts with its offset in the table (plus 1, on most processors).
template <class Member>
size_t SlotOf(Member member) {
  // Only the first word of the member pointer is copied, as the rest does not concern the slot.
  // The division also drops the extra 1: with 8-byte pointers, slot 3 is stored as 24 or 25, and
  // both give 3.
  size_t offset = 0;
  std::memcpy(&offset, &member, sizeof offset);
  return offset / sizeof(void*);
}

template <class... Members>
void ExpectSlotsFrom(size_t slot, Members... members) {
  // A braced list keeps its elements in the order of the arguments, and EXPECT_EQ evaluates slot++
  // once per round, so the members must sit in consecutive slots from the given one.
  for (const size_t found : {SlotOf(members)...}) EXPECT_EQ(found, slot++);
}

TEST(CoreLadder, OperationsSitInTheSlotsThatTheHostCalls) {
  using K = KSAlgorithm;
  // These eight fill slots 0 to 7, which is why the FlashAlg list starts at 8; its eighteen reach
  // slot 25. The host calls by position, so a virtual function inserted or moved in these classes
  // would shift those behind it and make the host call the wrong one.
  ExpectSlotsFrom(0, &K::ProgApiPtrSet, &K::Initialize, &K::GetDevParms, &K::GetDevPins, &K::AlgoTypeGet,
                  &K::APITypeGet, &K::PowerUp, &K::PowerDown);
  using F = FlashAlg;
  ExpectSlotsFrom(8, &F::IDCheck, &F::BlankCheck, &F::Erase, &F::Program, &F::Protect, &F::Verify,
                  &F::GetDevSectors, &F::GetNumSectors, &F::Read, &F::Function1, &F::Function2, &F::Function3,
                  &F::Op1, &F::Op2, &F::Op3, &F::EraseBlock, &F::ProgramBlock, &F::ProtectBlock);
  using P = AlgImagePaging;  // its destructor takes the first two
  ExpectSlotsFrom(2, &P::Program, &P::Verify, &P::VerifySecProt, &P::Read, &P::IsSupported,
                  &FlashAlg64::ReadSecProt);
  ExpectSlotsFrom(0, &Alg64::GetDevSectorGroups, &Alg64::GetDevParms64);
}

TEST(CoreLadder, ThisBuildDescribesItsDeviceAndRefusesWhatItLacks) {
  Rig rig(kSkipId, ThisDevice());
  rig.BlankImage();
  FlashAlg64& algorithm = *Initialized(rig).algorithm();
  // The same object seen through its FlashAlg base, so that the calls below take the operations of
  // that interface and not the paging ones of the same name.
  FlashAlg& flash = algorithm;
  EXPECT_EQ(flash.AlgoTypeGet(), 5u);
  EXPECT_EQ(flash.APITypeGet(), PROG_API_TYPE_FLASHPROGAPI);
  EXPECT_EQ(flash.GetNumSectors(), 1024u);
  EXPECT_EQ(flash.GetDevParms()->DevSizeWords, 0x04200000u);
  EXPECT_THAT(flash.GetDevSectors()[0], testing::FieldsAre(0u, 0x107FFu));
  // Entry 1 describes the last block, not the second. A block has 0x10800 words, and 1024 of them
  // make 0x4200000, so the last one starts at 0x4200000 - 0x10800 = 0x41EF800.
  EXPECT_THAT(flash.GetDevSectors()[1], testing::FieldsAre(0x41EF800u, 0x41FFFFFu));
  // GetDevPins returns a bare pointer without a length, so the span supplies the 96 entries. The
  // three groups subtracted have other functions, which leaves 67 pins with function 31.
  EXPECT_EQ(std::ranges::count(std::span(flash.GetDevPins(), 96), 31u, &DEVPINS::function), 96 - 7 - 16 - 6);

  // Starts as a non-null pointer, so that the null found afterwards must have been written by
  // IsSupported.
  void* out = &rig;
  EXPECT_TRUE(algorithm.IsSupported(AlgorithmTypes::ALG_SUPPORT_IMAGE_PAGING, &out));
  EXPECT_EQ(out, nullptr);
  EXPECT_FALSE(algorithm.IsSupported(AlgorithmTypes::ALG_SUPPORT_QUERY_E{1}, nullptr));
  EXPECT_EQ(flash.Protect(), RESULT_PASS);
  EXPECT_EQ(algorithm.VerifySecProt(), RESULT_PASS);
  EXPECT_EQ(algorithm.ReadSecProt(), RESULT_PASS);

  // The source name in the raised error tells which class refused: the default Program() comes
  // from FlashAlg.h, while EraseBlock() is refused one level further down, in FlashAlg64.h. Any
  // line number is accepted.
  const auto refused_in = [](const char* source) {
    return testing::Throws<sim::Raised>(testing::FieldsAre(ERR_NOT_SUPPORTED, source, testing::_, ""));
  };
  EXPECT_THAT([&] { flash.Program(); }, refused_in("FlashAlg.h"));
  EXPECT_THAT([&] { flash.EraseBlock(0); }, refused_in("FlashAlg64.h"));
}

template <class Base>
struct Mortal final : Base {
  Mortal(uint32_t kind, bool& flag)
      : Base(nullptr, nullptr, nullptr, AlgorithmTypes::ALGO_TYPE_E{kind}), destroyed(flag) {}
  // Reports the destruction through a reference to the caller's flag, so the flag must outlive the
  // object.
  ~Mortal() { destroyed = true; }
  bool& destroyed;
};

TEST(CoreLadder, DestructionGoesByTheKind) {
  for (const uint32_t kind : {3, 4, 5, 6, 8, 9}) {
    bool destroyed = false;
    KSAlgorithm::AlgorithmDestruct(
        kind <= 4 ? static_cast<KSAlgorithm*>(new Mortal<DeletableFlashAlg>(kind, destroyed))
                  : new Mortal<FlashAlg64>(kind, destroyed));
    EXPECT_TRUE(destroyed) << kind;
  }
  for (const uint32_t kind : {1, 2, 7}) {
    bool destroyed = false;
    // AlgorithmDestruct leaves these kinds alone, so the test has to own the object. It is
    // declared after the flag and therefore destroyed before it, while the reference is still
    // good.
    const auto algorithm = std::make_unique<Mortal<FlashAlg64>>(kind, destroyed);
    KSAlgorithm::AlgorithmDestruct(algorithm.get());
    EXPECT_FALSE(destroyed) << kind;
  }
  KSAlgorithm::AlgorithmDestruct(nullptr);
}

// ---- The host and board layer ----

// A host, and an empty pool.
class CoreHostLayer : public testing::Test {
 protected:
  CoreHostLayer() { programmer.DestroyAlgorithm(); }
  uint32_t Register(uint32_t index) { return programmer.fpga().Peek(sim::Fpga::RegisterOffset(index)); }

  // The declaration order matters: programmer is initialized from rig, and the constructor body
  // then uses programmer to destroy the algorithm, which empties the pool.
  Rig rig{kSkipId, Tiny()};
  sim::Programmer& programmer = rig.Start();
};

TEST_F(CoreHostLayer, PoolHandsOutThirteenAlignedBlocksLastInFirstOut) {
  const auto take = [](uint32_t size) { return static_cast<uint8_t*>(LM_Phapi::AlignedBufGet(size)); };
  // Sizes are rounded up to four bytes, and 0 still takes four. So the next blocks start at 4 and,
  // after the 5 bytes rounded to 8, at 12; the third then fills the pool of 14336 bytes exactly.
  uint8_t* const first = take(0);
  EXPECT_EQ(take(5), first + 4);
  EXPECT_EQ(take(14336 - 12), first + 12);
  EXPECT_EQ(RaisedBy([&] { take(1); }), "31 unable to alloc 1 bytes");
  // The argument is not used to find the block: even null releases the one handed out last, here
  // the large one. The two small blocks stay live, which is where the count below starts.
  LM_Phapi::AlignedBufFree(nullptr);
  EXPECT_EQ(RaisedBy([&] { take(0xFFFFFFFF); }), "31 unable to alloc -1 bytes");

  // Brings the live blocks from 2 to 13, the last one at first + 52. The next request fails on the
  // number of blocks although bytes are left, and after one release the same address is handed out
  // again.
  for (int live = 2; live < 13; ++live) EXPECT_EQ(take(4), first + 4 + 4 * live);
  EXPECT_EQ(RaisedBy([&] { take(4); }), "31 too many elements allocated");
  LM_Phapi::AlignedBufFree(nullptr);
  EXPECT_EQ(take(4), first + 52);
}

TEST_F(CoreHostLayer, SocketsAndDutsCountInOppositeDirections) {
  uint16_t socket = 0;
  Board().SetSingleSktMode(4);
  EXPECT_EQ(Register(6), 0x8B00u);  // the host's byte-swap bit stays
  EXPECT_TRUE(Board().ActiveReadSocketGet(&socket));
  EXPECT_EQ(socket, 1);
  Board().SetSingleSktMode(0);
  EXPECT_EQ(Register(6), 0x0800u);

  // DUT bit 0 belongs to socket 4 and bit 3 to socket 1. Mask 0b0011 therefore means sockets 4 and
  // 3, which as a socket mask is 0b1100. In gang mode the getter answers false but still fills in
  // the socket of the lowest DUT.
  Board().SetGangSktMode(0b0011);
  EXPECT_FALSE(Board().ActiveReadSocketGet(&socket));
  EXPECT_EQ(socket, 4);
  EXPECT_EQ(ActiveDUTMaskGet(), 0b0011);
  EXPECT_EQ(ActiveSocketMaskGet(), 0b1100);
  EXPECT_EQ(RaisedBy([] { Board().SetGangSktMode(16); }), "39");
  EXPECT_EQ(RaisedBy([] { Board().SetSingleSktMode(5); }), "39");
}

TEST_F(CoreHostLayer, ModeBitsLandInTheirRegisters) {
  Board().EnableAddressShift(true);
  EXPECT_EQ(Register(26), 0x0002u);
  Board().EnableHWByteSwap(false);
  // The same call gave 0x0002 while the byte swap was on; with it off, the register ends at 0. The
  // calls in this test build on each other, so their order must stay.
  Board().EnableAddressShift(true);
  EXPECT_EQ(Register(26), 0u);
  Board().Set32BitAddressShift(1);
  EXPECT_EQ(Register(26), 0x0400u);
  Board().Set32BitAddressShift(0);
  EXPECT_EQ(Register(26), 0x0002u);

  Board().SetGNGWSBit(true);
  // Register 5 is shared: the oscillator adds 0x1000 to the 0x0080 set one line earlier, and
  // switching it off must leave that 0x0080 alone. The frequency goes to bits 16 to 23 of register
  // 21.
  Board().OSC_Control_A31(true, AlgorithmTypes::OSC_FREQ_E{0x5A});
  EXPECT_EQ(Register(5), 0x1080u);
  EXPECT_EQ(Register(21), 0x005A0000u);
  Board().OSC_Control_A31(false, {});
  EXPECT_EQ(Register(5), 0x0080u);
  EXPECT_EQ(Register(8), 0x80000000u);
  ScopePinSet(true);
  EXPECT_EQ(programmer.fpga().Peek(0x0C), 0x80u);
}

TEST_F(CoreHostLayer, LongTextsAreCutIntoLinesAndNeverOverrun) {
  // A line holds 85 characters, so 200 give 85, 85 and 30. In the second text both line feed and
  // carriage return end a line, and the empty pieces between them are not logged.
  Post2EvtLog(std::string(200, 'x').c_str());
  Post2EvtLog("a\n\n\rb\rc");
  EXPECT_THAT(rig.EventLog(),
              ElementsAre(std::string(85, 'x'), std::string(85, 'x'), std::string(30, 'x'), "a", "b", "c"));

  const std::string endless(5000, 'y');
  EXPECT_EQ(fc_printf("%s", endless.c_str()), 999);
  EXPECT_TRUE(rig.Printed(endless.substr(0, 999)));
  // The limit applies to the whole text, prefix included, so the long name is cut earlier than it
  // would be on its own.
  EXPECT_EQ(RaisedBy([&] { BadBlockMgr::Construct(nullptr, endless.c_str()); }),
            "553 " + ("Missing parameter: " + endless).substr(0, Text::kCapacity));
}

TEST_F(CoreHostLayer, DebugTextGoesToTheEventLogOnRequest) {
  programmer.job().settings["Debug Messages in Eventlog"] = 1;
  fc_printf("early\n");
  // This call is where the setting takes effect: the text printed before it stays out of the event
  // log, although the setting was already made.
  Board();
  fc_printf("block %d\n", 7);
  EXPECT_THAT(rig.EventLog(), ElementsAre("block 7"));
}

TEST_F(CoreHostLayer, ClockCountsOnWhereTheMicrosecondsWrap) {
  programmer.controller().Wait(4'294'000'000);
  EXPECT_EQ(Board().ClockMS(), 4'294'000u);
  // The two waits add up to 4294967296 microseconds, exactly 2^32, plus 5 ms. A 32-bit microsecond
  // count would be back at 5000, yet the milliseconds must go on from the first reading.
  programmer.controller().Wait(967'296 + 5'000);
  EXPECT_EQ(Board().ClockMS(), 4'294'967u + 5);
}

TEST_F(CoreHostLayer, CacheFlushAndAllocationLedger) {
  // Eighteen bytes from 0x100F end at 0x1020, so three lines of 16 bytes are touched. Rounding the
  // length alone would give two and miss the last byte.
  EXPECT_EQ(TraceOf(programmer, [] { _FLUSH_CACHE(0x100F, 18); }), "flush 1000; flush 1010; flush 1020");

  // The pointers are mere keys, 0x10, 0x20 and 0x30, and are not meant to be dereferenced.
  // Removing the middle one must keep the order of the others, and removing null must change
  // nothing.
  for (const uintptr_t n : {1, 2, 3}) AddMallocInfo(reinterpret_cast<void*>(n << 4), n, "a.cpp");
  RemoveMallocInfo(reinterpret_cast<void*>(0x20));
  RemoveMallocInfo(nullptr);
  DumpMallocInfo();
  ClearMallocInfo();
  EXPECT_TRUE(rig.Printed("DumpMallocInfo:\nMALLOC: p=0x10, a.cpp line 1\nMALLOC: p=0x30, a.cpp line 3\n"));
}

TEST(CoreBoard, WaitStatesAreSetOnEitherChipSelectAndRestoredAtTheEnd) {
  for (const uint32_t chip_select : {3, 0}) {
    Rig rig(kSkipId, Tiny());
    rig.job().chip_select = chip_select;
    sim::Programmer& programmer = Initialized(rig);
    const platform::Register32 option(sim::Controller::kInternalMap + mpc8xx::OptionRegister(chip_select));
    Board().SetFPGAAccessWS(15);
    // The wait states sit in bits 4 to 7 of the option register: 15 turns the 5 found in 0x950
    // into an F. A value of 16 would not fit into these four bits and is refused.
    EXPECT_EQ(option.Read(), 0xFFF009F0);
    EXPECT_EQ(RaisedBy([] { Board().SetFPGAAccessWS(16); }), "39");
    EXPECT_EQ(TraceOf(programmer, [&] { programmer.DestroyAlgorithm(); }), "AccessTimingSet 0");
    EXPECT_EQ(option.Read(), 0xFFF00950);
  }
}

TEST(CoreBoard, AnUnknownBoardIsRefused) {
  Rig rig(kSkipId, Tiny());
  // Without a chip select the board type cannot be determined. Initialization fails, and a later
  // direct call for wait states is refused as well instead of touching some register.
  rig.job().chip_select.reset();
  EXPECT_FALSE(rig.Start().Initialize());
  EXPECT_TRUE(rig.Raises(ERR_BOARD_UNKNOWN, "unable to determine Controller Board type"));
  EXPECT_EQ(RaisedBy([] { theLM_Phapi.SetFPGAAccessWS(1); }), "37 unknown Controller Board type");
}

}  // namespace
