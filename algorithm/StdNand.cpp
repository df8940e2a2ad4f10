// StdNand's construction, and the set-up of a job from its settings.
#include "algorithm/StdNand.h"

#include <algorithm>
#include <bit>
#include <new>

#include "algorithm/StdNandWalk.h"

namespace {

// Builds the algorithm object in the object pool and turns the device record and the job's
// settings into the fields that the operations work from. The constructor copies geometry and
// pins, as it has no host to ask. Initialize runs once per job: it opens the NAND driver, sets up
// the FPGA and the bad-block scheme, reads the settings and allocates the buffers. Its order
// matters, since the mark settings feed the scheme, the scheme may then move the mark, and the
// mark style is asked of the scheme. The driver and the scheme are built once and kept.
constexpr uint32_t kMaxErrorBits = 16;
constexpr uint32_t kMaxAleStyle = 7;
constexpr uint32_t kUnusedParamStr = 19;
constexpr uint32_t kSparePreProgFlags = 5;

// A device record without `params` must bring `obsoleteParams`, which is dereferenced without a
// test.
const StdNandParams& ChipOf(const DeviceDefinition& device) {
  return device.params != nullptr ? device.params->chip : *device.obsoleteParams;
}

// Moves a bit field down to bit 0: options 0x65 with field 0x70 give 6. The field must not be 0,
// as the shift would then be 32.
constexpr uint32_t FieldOf(uint32_t options, uint32_t field) {
  return (options & field) >> std::countr_zero(field);
}

bool IsSet(const char* setting) { return SettingOr(setting, 0) != 0; }

// A setting that the event log repeats.
std::optional<uint32_t> EchoedSetting(const char* name) {
  const std::optional<uint32_t> value = Setting(name);
  if (value) Log("%s=%d", name, *value);
  return value;
}

[[noreturn]] void RefuseSetting(const char* name, Where where = Where::current()) {
  Raise(ERR_GENERAL, Format("Unexpected setting for %s", name), where);
}

}  // namespace

// ---- Life ----

StdNand* StdNand::CreateObj(const DeviceDefinition& device) {
  void* const block = PoolObjectGet(sizeof(StdNand));
  return block != nullptr ? new (block) StdNand(device) : nullptr;
}

// Members are initialised in the order in which the class declares them. m_PageWords must
// therefore stay declared after the main and spare words, and m_PageBytes after m_DataWidth, which
// WordBytes reads. With 1024 main and 32 spare words on a 16-bit bus, a page has 1056 words or
// 2112 bytes.
StdNand::StdNand(const DeviceDefinition& device)
    : FlashAlg64(device.parms, device.pins, device.sectors.data(), device.type, device.sectorGroups,
                 device.parms64),
      m_AleStyle(ChipOf(device).aleStyle),
      m_DevBlocks(ChipOf(device).devBlocks),
      m_ImageBlocks(ChipOf(device).imageBlocks),
      m_BlkBadMax(ChipOf(device).maxBadBlocks),
      m_Window(device.window),
      m_pOTPInfo(device.otp),
      m_NumSectorEntries(device.sectors.size()),
      m_PagesPerBlock(ChipOf(device).pagesPerBlock),
      m_MainWords(ChipOf(device).mainWords),
      m_SpareWords(ChipOf(device).spareWords),
      m_PageWords(m_MainWords + m_SpareWords),
      m_DataWidth(device.parms->DataWidth),
      m_PageBytes(m_PageWords * WordBytes()),
      m_read_timeout(ChipOf(device).readBusyPolls),
      m_ResetTimeout(ChipOf(device).resetBusyPolls),
      m_pDieInfo(device.dies),
      m_bUse8BitBadBlockMarking(device.use8BitMark) {
  CtorInit();
  SetUpPins(device.params);
}

StdNand::~StdNand() { dbgprintf("StdNand dtor\n"); }

void StdNand::CtorInit() {
  dbgprintf("StdNand CtorInit\n");
  m_AlgoType |= kLivesInPool;

  // Set bits are ignored, so on an 8-bit bus the upper byte of each word read does not count.
  m_DefBBMarkCompMask = m_DataWidth == 8 ? kCompareLowByte : kCompareWord;
  // A position in the device record wins over the defaults. A 16-bit device whose mark is a whole
  // word keeps offset 0.
  if ((m_DevParms->BBMarkOptions & BBMARK_POSITION_GIVEN) != 0) {
    m_DefBadBlkmarkOffset = m_DevParms->BBMarkOptions & BBMARK_POSITION_FIELD;
  } else if (m_DataWidth == 8) {
    m_DefBadBlkmarkOffset = 5;
  } else if (m_bUse8BitBadBlockMarking) {
    m_DefBadBlkmarkOffset = 2;  // the word that holds spare byte 5
  }

  m_bResetBeforeProg = Has(RESET_BEFORE_PROGRAM);
  m_bResetBeforeRead = Has(RESET_BEFORE_READ);
  m_bLegacyAdapter =
      m_DevParms->AdapterNo >= kFirstLegacyAdapter && m_DevParms->AdapterNo <= kLastLegacyAdapter;
}

// There is no host yet, so an unsuitable adapter only shows on the debug console.
void StdNand::SetUpPins(const StdNandParamsPins* params) {
  static constexpr StdNandParamsPins kLegacyWiring = {
      .chip = {}, .pinWE = PIN_A6, .pinOE = PIN_A7, .pinALE = PIN_A5, .pinCLE = PIN_A4, .pinSE = PIN_A9};
  // A record without pins is accepted only on the legacy adapters, whose wiring is known. On other
  // adapters the pins stay unset if RaiseOrPrint returns.
  if (params == nullptr) {
    if (!m_bLegacyAdapter) {
      return RaiseOrPrint(ERR_CONFIG, "Obsolete ctor used; please use Parameterset with Pins");
    }
    params = &kLegacyWiring;
  }
  m_pinCE = params->pinCE;
  m_pinWE = params->pinWE;
  m_pinOE = params->pinOE;
  m_pinALE = params->pinALE;
  m_pinCLE = params->pinCLE;
  m_pinSE = params->pinSE;
  m_pBBSchemeSetting = params->schemeSetting;
  m_HostBlkOffset = params->hostBlockOffset;
  m_WaitStates = params->waitStates;
  if (m_DevParms->AdapterNo == kAdapterJ731 && m_pinSE != PIN_A9) {
    RaiseOrPrint(ERR_CONFIG, "m_pinSE must be A9 on adapter J731");
  }
}

// The field counts the dies beyond the first, so 0 means one die and 3 means four.
uint32_t StdNand::DieCount() const { return FieldOf(m_DevParms->LayoutOptions, LAYOUT_EXTRA_DIES_FIELD) + 1; }

// Needs the driver that Initialize creates. A page larger than one machine buffer is left to the
// processor.
bool StdNand::UsesStateMachine() const {
  return !Has(LAYOUT_NO_STATE_MACHINE) && m_pNandAPI->SpeedUpInstalled() &&
         m_PageBytes <= m_pNandAPI->SM_BufferBytes();
}

// ---- Initialize ----

void StdNand::Initialize() {
  dbgprintf("*******StdNand was built at %s*******************\n", __DATE__ " " __TIME__);
  // Cleared first and set again at the very end, so that a Raise in between leaves the job marked
  // as not ready.
  m_bJobReady = false;
  // The two bitmaps are allocated by the first job and kept by later ones, without being cleared
  // here.
  if (m_PrimaryBadBlockInfo_p.empty()) {
    m_PrimaryBadBlockInfo_p.Take(m_DevBlocks, 0, "No enough memory m_PrimaryBadBlockInfo_p");
  }
  if (m_SecondaryBadBlockInfo_p.empty()) {
    m_SecondaryBadBlockInfo_p.Take(m_DevBlocks, 0, "No enough memory m_SecondaryBadBlockInfo_p");
  }
  KSAlgorithm::Initialize();
  if (!m_pNandAPI) m_pNandAPI.reset(NANDHardwareAPI::CreateObj());
  if (m_pNandAPI->Initialize(m_pFlashProgAPI, m_bLegacyAdapter) != 0) {
    Raise(ERR_CONFIG, "NandAPI initialize failed");
  }

  ReadMarkSettings();
  // Field values 0, 1, 2 and 3 give 0, 50, 150 and 350 microseconds. This has to be known before
  // SetUpFpga, which hands it to the state machine.
  m_uSdelayBusyPoll = 50 * ((1u << FieldOf(m_DevParms->ResetOptions, RESET_POLL_DELAY_FIELD)) - 1);
  dbgprintf("m_uSdelayBusyPoll = #%d(uS)\n", m_uSdelayBusyPoll);
  SetUpFpga();
  SetUpScheme();

  m_pFlashProgAPI->ParamStrGet(kUnusedParamStr);
  ReadCheckSettings();
  if (Has(BUS_READY_BIT_GIVEN)) {
    // The field is a bit number: 6 gives 0x40, the same as STATUS_READY.
    m_ReadyBit = 1 << FieldOf(m_DevParms->BusOptions, BUS_READY_BIT_FIELD);
    dbgprintf("Ready Bit status is 0x%X\n", m_ReadyBit);
  }
  ReadVerifySettings();
  m_pPageBuf.Take(m_PageBytes, kErased);
  ReadFreePageSettings();
  ReadMarkStyle();
  SetUpDies();
  PrintLayout();
  TakePreProgFlags();

  // This is the form that DeviceAddrCompute produces: block 3, page 5 is reported as 0x3005.
  Log("While an addressed error report, The address is formatted as:\n");
  Log("BITS[31~12] == block index, BITS[11 ~ 0] == page index with in the block\n");
  m_bNoSafetyIDCheck = IsSet("forcely close safety ID check");
  if (m_bNoSafetyIDCheck) {
    Log("safety ID check(what is designed to make sure the chip is properly working while detect BB) had "
        "been forcely closed, NOT recommend!\n");
  }
  m_bJobReady = true;
}

void StdNand::ReadMarkSettings() {
  // A limit that is not below the number of blocks is ignored, and m_BlkBadMax stays as it was.
  if (const auto limit = Setting("BB: max allowed"); limit && *limit < m_DevBlocks) m_BlkBadMax = *limit;

  const auto position = Setting("BB: mark position");
  // A position outside the spare area counts as no position: with 32 spare words, 31 is taken and
  // 32 is not.
  m_bSmallPageMarkPlaced = position && *position < m_SpareWords;
  m_BadBlkmarkOffset = m_bSmallPageMarkPlaced ? static_cast<uint8_t>(*position) : m_DefBadBlkmarkOffset;
  default_BBmark_16bitsmallpage.fill(BBMARK_SKIP);
  // Without a placed mark the table starts at the mark's own word, so its code belongs in entry 0.
  default_BBmark_16bitsmallpage[m_bSmallPageMarkPlaced ? m_BadBlkmarkOffset : 0] = BBMARK_WORD_OR;

  m_BBMarkCompMask = m_DefBBMarkCompMask;
  const auto mask = static_cast<uint16_t>(SettingOr("BB: mark mask", kCompareNothing));
  // kCompareNothing stands for "no setting". The job's mask applies only where the mark is a whole
  // 16-bit word, since the other devices have their byte fixed already.
  if (mask != kCompareNothing && m_DataWidth > 8 && !m_bUse8BitBadBlockMarking) {
    m_BBMarkCompMask = mask;
    RecodeSmallPageMark(mask);
  }
  dbgprintf("m_BlkBadMax = #%d, m_BadBlkmarkOffset = #%d, m_BBMarkCompMask = 0x%X\n", m_BlkBadMax,
            m_BadBlkmarkOffset, m_BBMarkCompMask);
}

// Set mask bits are ignored, so 0xFF00 leaves the low byte to be checked and 0x00FF the high byte.
// Any other mask keeps the code for the whole word.
void StdNand::RecodeSmallPageMark(uint16_t mask) {
  if (mask != kCompareLowByte && mask != kCompareHighByte) return;
  std::ranges::replace(default_BBmark_16bitsmallpage, BBMARK_WORD_OR,
                       mask == kCompareLowByte ? BBMARK_LOW_OR : BBMARK_HIGH_OR);
}

void StdNand::SetUpFpga() {
  if (m_pNandAPI->SpeedUpInstalled()) {
    // Built first, so that an invalid address style raises before the FPGA is touched. The
    // defaults then come before the parameters, because they zero the configuration register.
    const NAND_API_PARMS parms = InitAPIParams();
    m_pNandAPI->SetFPGADefaults();
    m_pNandAPI->SM_InitNandParameters(parms);
  }
  m_pNandAPI->InitPins(m_pinCE, m_pinWE, m_pinOE, m_pinALE, m_pinCLE);
}

NAND_API_PARMS StdNand::InitAPIParams() const {
  if (m_AleStyle > kMaxAleStyle) Raise(ERR_CONFIG, "m_AleStyle invalid");
  return {.PageSize = m_PageWords,
          .NumAddrBytes = ColumnCycles() + RowCycles(),
          .DataWidth = m_DataWidth,
          .WaitStates = m_WaitStates,
          .TwoByteReadCmd = HasTwoCycleRead(),
          .uSdelayBusyPoll = m_uSdelayBusyPoll};
}

void StdNand::SetUpScheme() {
  BadBlockMgr::GetAllBBSchemes();
  if (!m_bb_mgr_p) {
    const BadBlockMgr::BB_SCHEME_PARAMS params = {
        .dev_blocks = m_DevBlocks,
        .image_blocks = m_ImageBlocks,
        .pages_per_block = m_PagesPerBlock,
        .max_bad_blocks = m_BlkBadMax,
        .page_size = m_MainWords,
        .spare_size = m_SpareWords,
        .prog_api_p = m_pFlashProgAPI,
        .dev_width = m_DataWidth,
        .die_avail_start = static_cast<uint32_t>(m_Window.dieAvailStart),
        .die_image_start = static_cast<uint32_t>(m_Window.dieImageStart),
        .die_avail_end = static_cast<uint32_t>(m_Window.dieAvailEnd),
        .die_image_end = static_cast<uint32_t>(m_Window.dieImageEnd),
        .whole_avail_size = static_cast<uint32_t>(m_Window.wholeAvailSize),
    };
    m_bb_mgr_p.reset(BadBlockMgr::Construct(&params, m_pBBSchemeSetting));
    if (m_bb_mgr_p) {
      m_SchemeBadBlkmarkOffset = static_cast<uint8_t>(m_bb_mgr_p->GetBadBlockMarkOffset());
      m_bb_mgr_p->Initialize();
      m_bb_mgr_p->NewImageDataNotify();
      m_bInitDone = true;
    }
  }
  // m_bInitDone is set only after the scheme's own set-up. If that raised, the scheme exists but
  // later calls still stop here.
  if (!m_bInitDone) Raise(ERR_GENERAL, "Initialization failed");

  // An offset from the scheme overrides both the job's setting and the device's default, and 0
  // means that the scheme names none. It is applied for each job, because ReadMarkSettings has
  // just set the offset anew.
  if (m_SchemeBadBlkmarkOffset != 0) m_BadBlkmarkOffset = m_SchemeBadBlkmarkOffset;
  // Past the page's end every block would read as good.
  if (!m_bb_mgr_p->HasSpecialBBmark() && MarkColumn() >= m_SpareWords) {
    Raise(ERR_GENERAL, "bad block mark offset is over a spare size");
  }
}

void StdNand::ReadCheckSettings() {
  // On unless the job sets it to 0.
  m_bCheckBBMarkInData = SettingOr("Check BB Marker In DataFile", 1) != 0;

  m_ErrBitsAllowed = EchoedSetting("Error bits allowed in one page").value_or(0);
  if (m_ErrBitsAllowed > kMaxErrorBits) {
    Raise(ERR_GENERAL, "Error bits allowed in one page exceeds maximum of 16");
  }

  m_bForceOTPBlankCheck = IsSet("Force OTP Blank Check");
  if (m_bForceOTPBlankCheck) dbgprintf("Force OTP Blank Check Enabled \n");

  m_BBHandlingType = SettingOr(BadBlockMgr::m_spec_func_BB_type, 1);
  if (m_BBHandlingType == 0) {
    dbgprintf("Erase Bad Blocks will be allowed in EraseFullDevice as None BBM selected.\n");
  }

  m_bFill00InitialBB = IsSet("Fill00 to Initial BB");
  if (m_bFill00InitialBB) {
    dbgprintf("For intial bad blocks, Fill main area of the pages which exist BB mark to 0x00\n");
  }
}

void StdNand::ReadVerifySettings() {
  // Without this setting m_bVerifyAfterProg keeps its value, which is false at first.
  if (const auto after_programming = EchoedSetting(kSettingVerifyAfterProg)) {
    if (*after_programming > 1) RefuseSetting(kSettingVerifyAfterProg);
    m_bVerifyAfterProg = *after_programming == 1;
  }

  constexpr char kSettingVerifyLevel[] = "Verify Level";
  const uint32_t percent = EchoedSetting(kSettingVerifyLevel).value_or(100);
  if (percent != 10 && percent != 25 && percent != 50 && percent != 100) RefuseSetting(kSettingVerifyLevel);
  // Kept as a divisor: 25 percent becomes 4, so the state machine checks the first quarter of each
  // block's pages. The four percentages allowed all divide 100 evenly.
  m_VerifyLevel = 100 / percent;
}

void StdNand::ReadFreePageSettings() {
  m_bSkipFreePages = IsSet("Skip Free Pages");
  if (m_bSkipFreePages) {
    dbgprintf("Within a block, Free Pages which is filled with all 0xFF will skip programming\n");
  }
  m_bSkipLastFreeSpace = IsSet("Skip Last Free Space");
  if (m_bSkipLastFreeSpace) {
    dbgprintf(
        "Within a block, The last Free spaces which all pages are filled with all 0xFF will skip "
        "programming\n");
  }
  // Either setting needs both arrays, as SkipsFreePagesOf goes by the size of the second one for
  // both.
  if (!m_bSkipFreePages && !m_bSkipLastFreeSpace) return;
  // A scheme may have logical blocks beyond the image's.
  const uint64_t blocks = std::max(m_ImageBlocks, m_DevBlocks);
  // One bit per page, rounded up to whole bytes: 2048 blocks of 64 pages take 16384 bytes.
  // `blocks` has 64 bits so that the product cannot overflow.
  m_pPageFreeStatus.Take((blocks * m_PagesPerBlock + 7) / 8, 0, "No enough space for m_pPageFreeStatus");
  m_pBlockLastFreeSpaceBgnPage.Take(blocks, 0xFFFF, "No enough space for m_pBlockLastFreeSpaceBgnPage");
}

void StdNand::ReadMarkStyle() {
  static constexpr const char* kStyleNames[] = {"BBMARK_DEFAULT", "BBMARK_PAGECHECK", "BBMARK_TABLE"};
  m_BBMarkStyle = BBMARK_DEFAULT;
  m_BBDetection = SettingOr("bad block detection", 0);
  if (m_BBDetection == 0) return;

  // Asks the scheme, so SetUpScheme must have run. The answer is checked against the list of names
  // before it is used as an index.
  m_BBMarkStyle = m_bb_mgr_p->BB_QueryStyle();
  Log("WARNNING! Use BBM specified BB mark style, this should normally only be for RE-PROGRAMMING!\n");
  Log("Please NOT put on programmed chips and blank chips together!\n");
  if (m_BBMarkStyle >= std::size(kStyleNames)) Raise(ERR_GENERAL, "Error: Unknown BB MARK STYLE");
  Log("BBM Use %s BB mark style\n", kStyleNames[m_BBMarkStyle]);
}

// A device without a die table gets one entry that covers all its blocks, with `lastBlock`
// inclusive: 2048 blocks are 0 to 2047. Later jobs find the pointer set and return at once.
void StdNand::SetUpDies() {
  if (m_pDieInfo != nullptr) return;
  if (DieCount() > 1) Raise(ERR_GENERAL, "Error: No die info while die numbers > 1");
  m_OnlyDie = {
      .deviceID = m_DevParms->DeviceID, .pinCE = m_pinCE, .firstBlock = 0, .lastBlock = m_DevBlocks - 1};
  m_pDieInfo = &m_OnlyDie;
}

void StdNand::PrintLayout() {
  dbgprintf("bad block detection is #%d\n", m_BBDetection);
  dbgprintf("StdNand::Initialize DieNumber = #%d\n", DieCount());
  if (Has(SUBTRACT_STARTBLK)) dbgprintf("SUBTRACT_STARTBLK for die block translate = true\n");
  if (Has(LAYOUT_NO_STATE_MACHINE)) dbgprintf("Force QVTE to use std mode\n");
  if (m_PageBytes % 4 != 0) dbgprintf("Warnning, pagesize = #%dB not 4bytes aligned!\n", m_PageBytes);
  if (m_bb_mgr_p->BBMDisturbBlankCheck()) {
    dbgprintf(
        "BBMDisturbBlankCheck return true, Please note it might not work properly while multi-die "
        "supportted!\n");
  }
}

void StdNand::TakePreProgFlags() {
  // The flags are all that remembers which blocks the last job took out of the selection.
  const uint32_t count = PreProgVeriBlocksFlagRestore();
  if (count == 0) return;
  m_pPreProgFlags.Take(uint64_t{count} + kSparePreProgFlags, false);
  dbgprintf("#%d blocks needs to be pre-programmed!\n", count);
}

// ---- Sector protection, which NAND devices do not have ----

OP_RESULT_E StdNand::Protect() {
  dbgprintf("StdNand::Protect()\n");
  const OperationScope operation(*this);
  return RESULT_PASS;
}

OP_RESULT_E StdNand::VerifySecProt() {
  const OperationScope operation(*this);
  return RESULT_PASS;
}

OP_RESULT_E StdNand::ReadSecProt() { return VerifySecProt(); }
