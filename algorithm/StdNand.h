// The generic NAND algorithm. It runs the device operations on up to four sockets at once, and asks the
// job's bad-block scheme what goes where. Each operation has a source of its own, StdNand<Operation>.cpp.
//
// A failing socket is reported to the host at once (MisCompare), and the host decides whether the others
// go on. Faults of the job itself are raised.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "algorithm/BusWords.h"
#include "algorithm/NANDAPI.h"
#include "algorithm/NandProtocol.h"
#include "bbm/BadBlockMgr.h"
#include "include/DeviceRecords.h"
#include "include/FlashAlg64.h"
#include "include/Memory.h"

class StdNand : public FlashAlg64 {
 public:
  // Builds the algorithm in the object pool; null when the pool cannot hold it.
  static StdNand* CreateObj(const DeviceDefinition& device);
  ~StdNand() override;

  // ---- The host's operations ----

  // Reads the job's settings; the first call also builds the FPGA driver and the scheme.
  void Initialize() override;
  uint32_t AlgoTypeGet() override { return m_AlgoType & kAlgoKindField; }
  // Powers the sockets, finds their bad blocks and hands them to the scheme.
  int PowerUp() override;
  // Fails each socket whose bad blocks have changed since power-up. The supplies always go off.
  int PowerDown() override;
  bool IDCheck() override;
  OP_RESULT_E BlankCheck() override;
  OP_RESULT_E Erase() override;
  OP_RESULT_E Protect() override;

  using FlashAlg64::Program;
  using FlashAlg64::Read;
  using FlashAlg64::Verify;
  OP_RESULT_E Program(ImagePageInfo& info) override;
  OP_RESULT_E Verify(ImagePageInfo& info) override;
  OP_RESULT_E VerifySecProt() override;
  // Reads the socket that the host has selected into the chunk.
  OP_RESULT_E Read(ImagePageInfo& info) override;
  OP_RESULT_E ReadSecProt() override;

 protected:
  using PageData = BadBlockMgr::PageData;

  // Where one block lies on each DUT.
  struct BlockPlace {
    PerDut<uint32_t> dieblk = {};  // as its die numbers it
    PerDut<uint32_t> die = {};
    DutMask outside = 0;  // the DUTs on which it lies in no die
  };

  explicit StdNand(const DeviceDefinition& device);

  // ---- The steps that a device's own subclass may replace ----

  virtual void SetUpPrePowerUp();
  virtual int SetUpPostPowerUp();
  // The two engines: _Std sends every cycle from the processor, _SM lets the FPGA run whole pages.
  virtual OP_RESULT_E Program_Std(ImagePageInfo& info);
  virtual OP_RESULT_E Verify_Std(ImagePageInfo& info);
  virtual OP_RESULT_E BlankCheck_Std();
  virtual OP_RESULT_E Program_SM(ImagePageInfo& info);
  virtual OP_RESULT_E Verify_SM(ImagePageInfo& info);
  virtual OP_RESULT_E BlankCheck_SM();
  // Closes a run of pages with a look at the devices' own status.
  virtual OP_RESULT_E ProgStatusCheck();
  // Collects the result of the page program under way, if there is one.
  virtual OP_RESULT_E GetProgResult();
  using FlashAlg64::EraseBlock;
  virtual OP_RESULT_E EraseBlock(uint32_t blk, const BlockPlace& place);
  virtual OP_RESULT_E ProgramBlock_Std(ImagePageInfo& info, uint32_t blk, const BlockPlace& place);
  virtual OP_RESULT_E ProgramBlock_SM(ImagePageInfo& info, uint32_t blk, const BlockPlace& place);
  virtual OP_RESULT_E VerifyBlock_Std(ImagePageInfo& info, uint32_t blk, const BlockPlace& place);
  virtual OP_RESULT_E VerifyBlock_SM(ImagePageInfo& info, uint32_t blk, const BlockPlace& place);
  // Programs and verifies the scheme's pre-programmed blocks, and takes them out of the selection.
  virtual OP_RESULT_E PreProgVeriBlocks();
  // Puts them back, and returns how many the scheme has.
  virtual uint32_t PreProgVeriBlocksFlagRestore();
  virtual OP_RESULT_E BlankCheckOTP();
  virtual OP_RESULT_E ProgramOTP(ImagePageInfo& info);
  virtual OP_RESULT_E VerifyOTP(ImagePageInfo& info);
  virtual OP_RESULT_E ReadOTP(ImagePageInfo& info);
  // Where the scheme puts a logical block. One beyond the scheme's blocks stays where it is.
  virtual BlockPlace BlockNumTranslate(uint32_t blk);
  // The same, for program, verify and blank check: it also lies outside on the DUTs where the scheme has
  // no place of the block's own for it. The verify of a read compares where the read took it from.
  BlockPlace PlaceToWrite(uint32_t blk);
  // Reports failing DUTs; true: go on. While the algorithm has sockets switched off the answer is always
  // "go on", since the host cannot know that those are still sound.
  virtual bool MisCompare(DEV_OP_E op, DutMask duts, uint32_t address, uint16_t expected);
  // Whether any DUT has the block on that die.
  virtual bool CheckDieExist(uint32_t die, const BlockPlace* place);
  // Selects a die, for the DUTs that have `place` on it (null: for all). False when no DUT is left.
  virtual bool SwitchToDie(uint32_t die, const BlockPlace* place);
  // The pages of a block that carry its bad-block mark: how many, and the j-th.
  virtual uint32_t GetBBMarkPages(uint32_t blk);
  virtual uint32_t GetRealBBMarkPage(uint32_t blk, uint32_t j);

 private:
  class OperationScope;
  class DutScope;
  class SocketsOut;
  class ScanScope;

  enum class Engine { kProcessor, kStateMachine };

  // The last page that was started, and who must still be asked how it went.
  struct StartedPage {
    uint32_t blk = 0;
    uint32_t page = 0;
    std::optional<Engine> pending;
  };

  // One page of a block, as the scheme hands it out.
  struct Page {
    uint32_t blk;
    uint32_t page;
    uint32_t words;
    PageData data;
    DutMask live;  // the DUTs that get it

    bool IsGang() const { return data.mode == BadBlockMgr::DATA_MODE_GANG; }
    // The page less its last `tail` words.
    Page Without(uint32_t tail) const { return {blk, page, words - std::min(words, tail), data, live}; }
  };

  // The DUTs that did not answer with the word `expected`.
  struct IdMismatch {
    DutMask duts;
    uint16_t expected;
  };

  // What a page read is for; devices want slightly different cycles for each.
  enum class ReadPurpose { kInspect, kVerify, kReadBack };
  enum class ReadStart { kReady, kNotAddressed, kStayedBusy };

  // A sector of the host's, in bus words.
  struct Sector {
    uint64_t start = 0;
    uint32_t words = 0;
  };

  static constexpr uint8_t kFirstProgram = 1 << 0;
  static constexpr uint8_t kFirstVerify = 1 << 1;
  static constexpr uint8_t kChipECCUnknown = 0xF0;
  // For SetDutsState and CheckDutlife: every DUT that the host has not failed.
  static constexpr DutMask kEveryDut = 0xFF;
  // The pause between a command and the next cycle, in platform::Spin turns.
  static constexpr uint32_t kCyclePause = 10;
  static constexpr char kSettingVerifyAfterProg[] = "Verify After Programming";

  // ---- Set-up (StdNand.cpp) ----

  void CtorInit();
  void SetUpPins(const StdNandParamsPins* params);
  void ReadMarkSettings();
  void RecodeSmallPageMark(uint16_t mask);
  void SetUpFpga();
  NAND_API_PARMS InitAPIParams() const;
  void SetUpScheme();
  void ReadCheckSettings();
  void ReadVerifySettings();
  void ReadFreePageSettings();
  void ReadMarkStyle();
  void SetUpDies();
  void PrintLayout();
  void TakePreProgFlags();
  void SetChipECC(uint8_t state) { m_ChipECCState = state; }

  bool Has(BUS_OPTION_E option) const { return (m_DevParms->BusOptions & option) != 0; }
  bool Has(RESET_OPTION_E option) const { return (m_DevParms->ResetOptions & option) != 0; }
  bool Has(LAYOUT_OPTION_E option) const { return (m_DevParms->LayoutOptions & option) != 0; }
  bool HasTwoCycleRead() const { return Has(BUS_TWO_CYCLE_READ) || Has(BUS_TWO_CYCLE_READ_STRICT); }
  bool HasSmall16BitPages(uint32_t words) const { return m_DataWidth == 16 && words < 1024; }
  uint32_t DieCount() const;
  uint32_t WordBytes() const { return m_DataWidth / 8; }
  bool UsesStateMachine() const;

  // ---- Power and identity (StdNandPower.cpp) ----

  void HoldA19Low();
  void AskBlocksToMarkBad();
  void ReportBadBlocksToScheme();
  void CheckBadBlocksUnchanged();
  void ForgetPowerCycle();
  int SuppliesOff();
  bool IDCheckLoop(uint32_t count);
  void SendIdCommand();
  IdMismatch CompareId(uint16_t expected);
  IdMismatch CompareBothIds();
  static Text SocketList(DutMask duts);

  // ---- Addressing, switching and waiting (StdNandAddressing.cpp) ----

  // The form in which failures are reported.
  static constexpr uint32_t DeviceAddrCompute(uint32_t blk, uint32_t page) { return blk * 4096 + page; }
  BlockPlace PlaceOf(const PerDut<uint32_t>& phys) const;
  BlockPlace PlaceOf(uint32_t phys) const { return PlaceOf(SameOnAllDuts(phys)); }
  uint32_t ColumnCycles() const { return m_AleStyle <= 1 ? 1 : 2; }
  uint32_t RowCycles() const { return m_AleStyle == 0 || m_AleStyle == 2 || m_AleStyle == 4 ? 2 : 3; }
  PerDut<uint16_t> RowBytes(const BlockPlace& place, uint32_t page, uint32_t cycle) const;
  NANDHardwareAPI::AddressSlot GenerateDevAddr(const BlockPlace& place, uint32_t page) const;
  // A command and its address cycles; without a column, the row cycles only.
  void SendAddressed(NAND_COMMAND_E command, const BlockPlace& place, uint32_t page,
                     std::optional<uint32_t> column);

  // These answer false when a device stayed busy and the host said stop.
  // Waits for ready, then sends a command for the start of a page (BLOCK_ERASE: for the block).
  bool BlkAddSet(NAND_COMMAND_E command, uint32_t blk, const BlockPlace& place, uint32_t page,
                 uint32_t polls);
  // READ_MAIN_ARRAY without a confirm, a wait, and back out of the status mode.
  bool StartOneCycleRead(uint32_t blk, const BlockPlace& place, uint32_t page);
  // Leaves the page's first word ready to be read.
  bool StartPageRead(uint32_t blk, const BlockPlace& place, uint32_t page, ReadPurpose purpose) {
    return SendPageRead(blk, place, page, purpose) == ReadStart::kReady;
  }
  ReadStart SendPageRead(uint32_t blk, const BlockPlace& place, uint32_t page, ReadPurpose purpose);
  bool BusyWait(uint32_t polls, DEV_OP_E op, uint32_t address, bool report = true);
  bool SendReset();
  // Both leave chip enable high; ResetDevice resets every die and ends on die 0.
  bool ResetDie();
  bool ResetDevice();
  void ResetDeviceOrRaise(Where where = Where::current());

  // Reads the status until the `compared` bits are as `expected`, and returns the DUTs on which they are not.
  DutMask PollStatus(uint32_t polls, uint16_t expected, uint16_t compared, bool repeat_command,
                     uint32_t pause);
  // The status after a program or an erase that went well.
  uint16_t PassedStatus() const { return m_ReadyBit | STATUS_WRITABLE; }
  DutMask PollProgramStatus();

  void ChipEnable() { m_pNandAPI->PinSet(m_pinCE, PIN_LOW); }
  void ChipDisable() { m_pNandAPI->PinSet(m_pinCE, PIN_HIGH); }
  void ToggleChipEnable();
  void LoadDefaultCompareMask() { m_pCmpMask.Write(m_DefBBMarkCompMask); }
  // Leaves on only the DUTs of the mask, and brings back those of them that it switched off itself.
  // False when no DUT is active afterwards.
  bool SetDutsState(DutMask duts);
  bool StopRequested() { return m_pFlashProgAPI->SysEvtChk() != 0; }
  // Starts a run of the state machine, unless the host asks to stop or the devices do not reset.
  OP_RESULT_E EngageStateMachine(OP_RESULT_E reset_failure, bool interleaved_verify = false);

  // ---- Walks over blocks and pages (StdNandWalk.h) ----

  template <class Step>
  OP_RESULT_E ForEachSelectedBlock(uint32_t first, uint32_t end, BLOCK_LIST_E list, Step step);
  template <class Step>
  OP_RESULT_E ForEachDie(const BlockPlace& place, Step step);
  template <class Step>
  OP_RESULT_E ForEachPlacedBlock(uint32_t first, uint32_t end, BLOCK_LIST_E list, Step step);
  template <class Step>
  OP_RESULT_E ForEachImageBlock(ImagePageInfo& info, uint32_t end, OP_RESULT_E failure, Step step);
  template <class Step>
  OP_RESULT_E OnDutsWithPlace(ImagePageInfo& info, uint32_t blk, const BlockPlace& place, OP_RESULT_E failure,
                              Step step);
  // Fails each active DUT without a place for the block to which the scheme serves data for it. True:
  // the host said stop.
  bool FailDutsWithoutRoom(ImagePageInfo& info, uint32_t blk, const BlockPlace& place);
  bool ServesData(ImagePageInfo& info, uint32_t blk, Dut dut);
  template <class Step>
  OP_RESULT_E ForEachPhysicalBlock(Step step);
  template <class Step>
  OP_RESULT_E OnDutsInside(const BlockPlace& place, DutMask duts, Step step);

  // ---- The bad-block scan (StdNandScan.cpp) ----

  // Fills a cleared bitmap; false when the scan could not be completed.
  bool BadBlockMemUpdate(BadBlockInfo bitmap);
  bool StartSchemePageRead(uint32_t blk, const BlockPlace& place, uint32_t page);
  void ReadSchemeTables();
  void CheckSchemePages();
  bool ScanFactoryMarks(BadBlockInfo bitmap);
  bool SafetyIDCheck(uint32_t blk, uint32_t& marks_seen);
  bool StartMarkRead(const BlockPlace& place, uint32_t page);
  uint32_t MarkColumn();
  uint16_t MarkCompareMask() const;
  MarkCodes SmallPageMarkCodes() const { return default_BBmark_16bitsmallpage; }
  DutMask ReadMark(uint32_t blk, uint32_t page);
  DutMask SpecialBBmarkCompare(MarkCodes codes);
  void ZeroMarkPages(uint32_t blk, const BlockPlace& place, DutMask duts);
  bool IsBlockBad(Dut dut, uint32_t blk) const { return HasDut(DutsWithBadBlock(blk), dut); }
  DutMask DutsWithBadBlock(uint32_t blk) const;

  // ---- Marks in image pages (StdNandImageCheck.cpp) ----

  // Raises when a page that all DUTs share, or the image's own page in the chunk, would make its block look
  // bad. Where only a page that the scheme has made for a DUT's bad blocks would do so, that DUT alone is to
  // fail: the answer is those DUTs.
  DutMask CheckImageBadBlkmark(const Page& page, const ImagePageInfo& info);
  uint16_t SpareWordOf(BusWords page, uint32_t index) const;
  std::optional<uint32_t> RejectingCode(BusWords page, MarkCodes codes) const;
  // Why the DUT's page would make its block look bad, and the line that comes before, if any; nothing if it
  // would not.
  struct MarkRejection {
    std::optional<Text> before;
    Text message;
  };
  std::optional<MarkRejection> RejectionOf(const Page& page, Dut dut, bool special) const;
  bool IsImagePageRejected(const Page& page, const ImagePageInfo& info, bool special) const;

  // ---- Erase (StdNandErase.cpp) ----

  OP_RESULT_E EraseFullDevice();
  OP_RESULT_E EraseUsingBBM();
  bool StartErase(uint32_t blk, const BlockPlace& place);
  DutMask PollEraseStatus(uint16_t expected, uint16_t compared);

  // ---- Program (StdNandProgram.cpp) ----

  static uint32_t ChunkEnd(const ImagePageInfo& info, uint32_t limit);
  OP_RESULT_E CloseChunk(OP_RESULT_E result);
  template <class Step>
  OP_RESULT_E ForEachPageToProgram(ImagePageInfo& info, uint32_t blk, const BlockPlace& place, Step step);
  OP_RESULT_E ProgramPageDirect(const Page& page, const BlockPlace& place);
  OP_RESULT_E ProgramPageBesideMachine(const Page& page, const BlockPlace& place);
  OP_RESULT_E ReportProgramFailure(DutMask duts);
  // Asks the scheme for a page. The walks leave a DUT without the block off; should one still be on, this
  // raises ERR_BLOCK_MAP rather than program a page where the block does not lie.
  Page FetchPage(ImagePageInfo& info, uint32_t blk, uint32_t page, const BlockPlace& place);
  void LoadMachinePage(const Page& page, const BlockPlace& place, bool second);
  // The DUTs that get the page; kEveryDut when none is left out.
  static DutMask CheckDutlife(const PageData& data);
  bool SkipsFreePagesOf(uint32_t blk) const {
    return (m_bSkipFreePages || m_bSkipLastFreeSpace) && blk < m_pBlockLastFreeSpaceBgnPage.size();
  }
  void CheckBlockFreePages(ImagePageInfo& info, uint32_t blk);
  bool SkipPageAsFree(uint32_t blk, uint32_t page) const;
  BusWords WordsOf(ConstBytes data, uint32_t words) const { return {data, words, m_DataWidth}; }
  PerDut<BusWords> WordsOf(const PageData& data, uint32_t words) const;
  static PerDut<uint16_t> WordAt(const PerDut<BusWords>& pages, uint32_t index);
  void PageProgramGang(BusWords words);
  void PageProgramSet(const PageData& data, uint32_t words);
  void ConfirmProgram();

  // ---- The first Program's work on bad blocks (StdNandMarking.cpp) ----

  OP_RESULT_E PrepareFirstProgram();
  void AddNewBadBlocksToTable(BadBlockInfo bitmap);
  OP_RESULT_E WriteNewBadBlocks();
  void ProgramWhereBad(uint32_t blk, const BlockPlace& place, uint32_t pages, ConstBytes data);
  void FillBadBlock();
  void MarkBadBlock();
  // Programs a whole page on one DUT. A failure is reported only when `checked`.
  OP_RESULT_E PageProgramDut(Dut dut, uint32_t blk, const BlockPlace& place, uint32_t page, ConstBytes data,
                             bool checked = false);
  OP_RESULT_E PreProgramBlock(uint32_t index, Bytes buffer);
  ImagePageInfo OneBlockChunk(Bytes buffer, uint32_t blk) const;

  // ---- Verify and read (StdNandVerify.cpp, StdNandRead.cpp) ----

  uint32_t VerifyEnd(const ImagePageInfo& info);
  // The pages of each block that the state machine checks.
  uint32_t CheckedPages() const;
  uint32_t UnverifiedWords(uint32_t blk);
  OP_RESULT_E VerifyPageDirect(const Page& page, const BlockPlace& place);
  OP_RESULT_E PageVerifyGang(const Page& page);
  OP_RESULT_E PageVerifySet(const Page& page);
  OP_RESULT_E GetVerifyResult();
  OP_RESULT_E ReportMachineMismatch(DutMask duts);
  // Takes the DUTs whose bit errors are tolerated out of a state-machine result.
  DutMask ProcessVerifyBitFail(uint32_t blk, uint32_t page, DutMask failed);
  OP_RESULT_E ReadBlock(ImagePageInfo& info, uint32_t blk);
  void ReadWords(Bytes destination, uint32_t words);

  // ---- Blank check (StdNandBlankCheck.cpp) ----

  template <class Step>
  OP_RESULT_E BlankCheckBlocks(uint32_t pages, Step check_page);
  // Reads `words` words and reports each that is not erased, from `address` on.
  OP_RESULT_E CheckWordsErased(uint32_t address, uint32_t words);

  // ---- The one-time-programmable area (StdNandOTP.cpp) ----

  struct OtpAccess;
  template <class DataStep>
  OP_RESULT_E ForEachOtpItem(const OtpAccess& access, DataStep data_step);
  bool EnterOtpArea(uint32_t wait_us);
  void SettleOtpItem(OTP_FLAG_E flag, uint8_t confirm);
  Sector SectorOf(uint32_t number) const;
  Bytes OtpItemData(const NAND_OTP_Item& item, const ImagePageInfo& info) const;

  // The pool wants the scheme, which is built last, to die first.
  PoolPtr<NANDHardwareAPI> m_pNandAPI;
  PoolPtr<BadBlockMgr> m_bb_mgr_p;

  // From the device records.
  uint32_t m_AleStyle;
  uint32_t m_DevBlocks;
  uint32_t m_ImageBlocks;
  uint32_t m_BlkBadMax;
  DieWindow m_Window;
  uint32_t m_HostBlkOffset = 0;
  const NAND_OTP_Info* m_pOTPInfo;
  uint32_t m_NumSectorEntries;
  uint32_t m_PagesPerBlock;
  uint32_t m_MainWords;
  uint32_t m_SpareWords;
  uint32_t m_PageWords;
  uint8_t m_DataWidth;
  uint32_t m_PageBytes;
  uint32_t m_read_timeout;
  uint32_t m_ResetTimeout;
  uint32_t m_WaitStates = 0;
  uint32_t m_uSdelayBusyPoll = 0;
  uint16_t m_ReadyBit = STATUS_READY;
  PIN_NAME_E m_pinCE = PIN_CE;  // of the selected die
  PIN_NAME_E m_pinWE = PIN_NONE;
  PIN_NAME_E m_pinOE = PIN_NONE;
  PIN_NAME_E m_pinALE = PIN_NONE;
  PIN_NAME_E m_pinCLE = PIN_NONE;
  PIN_NAME_E m_pinSE = PIN_NONE;
  const char* m_pBBSchemeSetting = nullptr;
  const NandDieInfo* m_pDieInfo;
  NandDieInfo m_OnlyDie = {};  // the die table of a device that brings none
  bool m_bLegacyAdapter = false;
  bool m_bResetBeforeProg = false;
  bool m_bResetBeforeRead = false;

  // The bad-block mark.
  bool m_bUse8BitBadBlockMarking;
  uint16_t m_DefBBMarkCompMask = kCompareWord;  // also the mask of every data compare
  uint16_t m_BBMarkCompMask = kCompareWord;
  uint8_t m_DefBadBlkmarkOffset = 0;
  uint8_t m_SchemeBadBlkmarkOffset = 0;
  uint8_t m_BadBlkmarkOffset = 0;  // in spare words
  // The table for 16-bit devices with small pages. It starts at the mark's own word until
  // "BB: mark position" places the code, and at spare word 0 from then on.
  std::array<SPECIAL_BBMARK_E, 256> default_BBmark_16bitsmallpage = {};
  bool m_bSmallPageMarkPlaced = false;

  // From the job's settings.
  bool m_bCheckBBMarkInData = false;
  uint32_t m_ErrBitsAllowed = 0;
  bool m_bForceOTPBlankCheck = false;
  uint32_t m_BBHandlingType = 0;
  bool m_bFill00InitialBB = false;
  bool m_bVerifyAfterProg = false;
  uint8_t m_VerifyLevel = 1;  // the state machine checks the first 1/n of each block's pages
  bool m_bSkipFreePages = false;
  bool m_bSkipLastFreeSpace = false;
  uint32_t m_BBDetection = 0;
  BBMARK_STYLE_E m_BBMarkStyle = BBMARK_DEFAULT;
  bool m_bNoSafetyIDCheck = false;

  // What Initialize sets up.
  bool m_bInitDone = false;                          // the scheme is built and initialised
  bool m_bJobReady = false;                          // the last Initialize ran to its end
  HostArray<DutMask> m_PrimaryBadBlockInfo_p;        // the scan at power-up
  HostArray<DutMask> m_SecondaryBadBlockInfo_p;      // the scan at power-down
  HostArray<uint8_t> m_pPageBuf;                     // what marks a block bad for the scheme
  HostArray<uint8_t> m_pPageFreeStatus;              // one bit per logical page: it is all 0xFF
  HostArray<uint16_t> m_pBlockLastFreeSpaceBgnPage;  // per logical block: where its free tail begins
  HostArray<bool> m_pPreProgFlags;  // per pre-programmed block: it was taken out of the selection

  // The state of one power cycle.
  uint8_t m_FirstOpFlags = 0;
  DutMask m_DutsOffMask = 0;  // switched off by SetDutsState
  uint8_t m_ChipECCState = kChipECCUnknown;
  bool m_bReadRun = false;
  bool m_bProgStdDone = false;
  StartedPage m_LastPage;
  MARK_BAD_E m_MarkBadMode = MARK_BAD_NONE;
  PerDut<std::span<const uint32_t>> m_pNewBadBlkList = {};  // the scheme's
  uint32_t m_NewBadBlkArg = 0;                              // how many pages of each get m_pPageBuf
  bool m_bNewBadBlocksWritten = false;
  HeapArray<DutMask> m_pInitialBadBlockInfo;  // the scan, before the scheme's blocks were added
};
