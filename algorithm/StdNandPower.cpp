// Power-up, power-down and the ID checks.
#include "algorithm/StdNandWalk.h"
#include "platform/Processor.h"

namespace {

constexpr uint32_t kIdReadsAtPowerUp = 256;
constexpr uint32_t kPowerUpSpins = 10'000;
constexpr uint32_t kPowerUpDelayMS = 10;
constexpr uint32_t kPowerDownSpins = 1'000;

void SetPin(PIN_NAME_E pin, PIN_LEVEL_E level) { Host().PinLevelSet(pin, level, 0, 0); }

}  // namespace

// ---- Power-up ----

int StdNand::PowerUp() {
  dbgprintf("StdNand::PowerUp\n");
  if (!m_bJobReady) Raise(ERR_GENERAL, "Initialization failed");
  SetUpPrePowerUp();
  if (Has(LAYOUT_SUPPLY3_FIRST)) m_pFlashProgAPI->Supply3Set(m_DevParms->Supply3Level, false);
  m_pFlashProgAPI->Supply1Set(m_DevParms->Supply1Level, false);
  if (!Has(LAYOUT_SUPPLY3_FIRST)) m_pFlashProgAPI->Supply3Set(m_DevParms->Supply3Level, false);
  m_pFlashProgAPI->Supply2Set(m_DevParms->Supply2Level, true);
  return SetUpPostPowerUp();
}

void StdNand::HoldA19Low() {
  if (m_DevParms->AdapterNo != kAdapterWithoutA19) SetPin(PIN_A19, PIN_LOW);
}

void StdNand::SetUpPrePowerUp() {
  dbgprintf("StdNand::SetUpPrePowerUp\n");
  m_FirstOpFlags = 0xFF;
  m_DutsOffMask = 0;
  m_ChipECCState = kChipECCUnknown;
  m_bNewBadBlocksWritten = false;
  m_PrimaryBadBlockInfo_p.Fill(0);
  m_SecondaryBadBlockInfo_p.Fill(0);

  SetUpFpga();
  if (m_pFlashProgAPI->PinAvailChk(m_pinSE)) SetPin(m_pinSE, PIN_LOW);
  SetPin(PIN_WP, PIN_LOW);
  HoldA19Low();
  ChipDisable();
}

int StdNand::SetUpPostPowerUp() {
  dbgprintf("StdNand::SetUpPostPowerUp\n");
  platform::Spin(kPowerUpSpins);
  const OperationScope operation(*this);
  SetPin(PIN_WP, PIN_HIGH);
  HoldA19Low();
  ChipDisable();
  m_pFlashProgAPI->DevPowerStateSet(1);
  os::delay(kPowerUpDelayMS);

  ResetDeviceOrRaise();
  if (!m_bNoSafetyIDCheck) IDCheckLoop(kIdReadsAtPowerUp);  // a socket that fails is reported either way
  if (!BadBlockMemUpdate(m_PrimaryBadBlockInfo_p)) {
    Raise(ERR_GENERAL, "Unknown error calling BadBlockMemUpdate");
  }
  AskBlocksToMarkBad();
  ReportBadBlocksToScheme();
  ResetDeviceOrRaise();
  return static_cast<int>(PreProgVeriBlocksFlagRestore());
}

void StdNand::AskBlocksToMarkBad() {
  m_MarkBadMode = m_bb_mgr_p->GetBlocksToMarkBad(m_pNewBadBlkList, m_pPageBuf, m_NewBadBlkArg);
  if (m_MarkBadMode == MARK_BAD_NONE) return;
  if (!m_pInitialBadBlockInfo.empty()) Raise(ERR_GENERAL, "Memory Leak Detected");
  m_pInitialBadBlockInfo.Take(m_DevBlocks);
  std::ranges::copy(m_PrimaryBadBlockInfo_p, m_pInitialBadBlockInfo.begin());
  AddNewBadBlocksToTable(m_PrimaryBadBlockInfo_p);
}

void StdNand::ReportBadBlocksToScheme() {
  m_bb_mgr_p->NewDevicesNotify();
  for (uint32_t blk = 0; blk < m_DevBlocks; ++blk) {
    const DutMask duts = m_PrimaryBadBlockInfo_p[blk];
    if (duts != 0 && m_bb_mgr_p->ReportBadBlock(duts, blk) != 0) {
      Raise(ERR_GENERAL, "Unknown error calling ReportBadBlock");
    }
  }
  m_bb_mgr_p->ReportBackBadBlock(m_PrimaryBadBlockInfo_p);
  m_bb_mgr_p->PostBadBlockInfo();
  if (m_bb_mgr_p->BadBlocksReadNotify()) {
    Raise(ERR_GENERAL, "unexpected number or position of bad blocks see eventlog");
  }
}

// ---- Power-down ----

int StdNand::PowerDown() {
  dbgprintf("StdNand::PowerDown()\n");
  try {
    if (m_bJobReady) {
      const OperationScope operation(*this);
      ResetDevice();
      if (m_bCheckBBMarkInData && !StopRequested()) CheckBadBlocksUnchanged();
    }
  } catch (...) {
    ForgetPowerCycle();
    SuppliesOff();
    throw;
  }
  ForgetPowerCycle();
  return SuppliesOff();
}

// A block that looks bad now and did not before, or the other way round, would mislead the target.
void StdNand::CheckBadBlocksUnchanged() {
  if (!BadBlockMemUpdate(m_SecondaryBadBlockInfo_p)) return;
  // The scan can only have found the scheme's own bad blocks if their marks were written.
  if (m_MarkBadMode != MARK_BAD_NONE && (!m_bNewBadBlocksWritten || m_bReadRun)) {
    AddNewBadBlocksToTable(m_SecondaryBadBlockInfo_p);
  }

  const DutMask active = ActiveDUTMaskGet();
  DutMask changed = 0;
  for (uint32_t blk = 0; blk < m_DevBlocks; ++blk) {
    const DutMask before = m_PrimaryBadBlockInfo_p[blk];
    const DutMask now = m_SecondaryBadBlockInfo_p[blk];
    if (((before ^ now) & active) == 0) continue;
    Log("Inconsistent Bad Block Info: Block %d was 0x%X, now it's 0x%X\n", blk, before, now);
    changed |= (before ^ now) & active;
  }
  if (changed != 0) MisCompare(READ, changed, 0, 0);
}

void StdNand::ForgetPowerCycle() {
  m_PrimaryBadBlockInfo_p.Fill(0);
  m_SecondaryBadBlockInfo_p.Fill(0);
  m_pInitialBadBlockInfo.Release();
  m_pPageBuf.Fill(kErased);
  m_bReadRun = false;
  m_MarkBadMode = MARK_BAD_NONE;
  m_pNewBadBlkList = {};
  if (m_bInitDone) m_bb_mgr_p->CleanUpGetBlocksToMarkBad();
}

int StdNand::SuppliesOff() {
  if (m_pNandAPI) ChipDisable();
  SetPin(PIN_WP, PIN_LOW);
  platform::Spin(kPowerDownSpins);
  m_pFlashProgAPI->DevPowerStateSet(0);
  m_pFlashProgAPI->Supply1Set(0, false);
  m_pFlashProgAPI->Supply2Set(0, false);
  return m_pFlashProgAPI->Supply3Set(0, true);
}

// ---- ID checks ----

void StdNand::SendIdCommand() {
  for (int times = Has(LAYOUT_REPEAT_COMMANDS) ? 2 : 1; times != 0; --times) {
    m_pNandAPI->CommandWrite(READ_ID);
    m_pNandAPI->AddrWrite(0);
  }
  LoadDefaultCompareMask();
}

StdNand::IdMismatch StdNand::CompareId(uint16_t expected) {
  m_pCmpData.Write(expected);
  return {m_pNandAPI->ReadCycle(), expected};
}

// The device ID is only looked at when every DUT has the right maker.
StdNand::IdMismatch StdNand::CompareBothIds() {
  const IdMismatch maker = CompareId(m_DevParms->MakerID);
  return maker.duts != 0 ? maker : CompareId(m_DevParms->DeviceID);
}

Text StdNand::SocketList(DutMask duts) {
  Text list;
  for (const uint32_t socket : {1, 2, 3, 4}) {
    if (HasDut(duts, DutOf(socket))) list.Append("%d, ", socket);
  }
  return list;
}

bool StdNand::IDCheck() {
  dbgprintf("StdNand::IDCheck()\n");
  const OperationScope operation(*this);
  const auto go_on_after = [this](uint16_t id) {
    const IdMismatch mismatch = CompareId(id);
    return mismatch.duts == 0 || MisCompare(ID_CHECK, mismatch.duts, 0, id);
  };

  bool go_on = true;
  for (uint32_t die = 0; go_on && die < DieCount(); ++die) {
    SwitchToDie(die, nullptr);
    ChipEnable();
    SendIdCommand();
    go_on = go_on_after(m_DevParms->MakerID);
    if (go_on && !go_on_after(m_DevParms->DeviceID)) return false;
  }
  return ResetDevice() && go_on;
}

// Reads the ID again and again, to find a poor contact before it passes for a device without bad blocks.
bool StdNand::IDCheckLoop(uint32_t count) {
  Log("StdNand::IDCheckLoop: count = %d", count);
  bool go_on = true;
  for (uint32_t die = 0; go_on && die < DieCount(); ++die) {
    SwitchToDie(die, nullptr);
    for (uint32_t reading = 0; go_on && reading < count; ++reading) {
      ChipEnable();
      SendIdCommand();
      m_pNandAPI->SetDataPins(reading % 2 == 0 ? 0xFFFF : 0x0000, true);
      if (const IdMismatch mismatch = CompareBothIds(); mismatch.duts != 0) {
        go_on = MisCompare(ID_CHECK, mismatch.duts, 0, mismatch.expected);
        Log("StdNand::IDCheckLoop(): failed on socket(s): %s", SocketList(mismatch.duts).c_str());
      }
      if (Has(RESET_AFTER_ID_READ) && !ResetDie()) go_on = false;
      ChipDisable();
    }
  }
  return ResetDevice() && go_on;
}
