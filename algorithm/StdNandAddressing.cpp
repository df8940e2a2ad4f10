// The small steps that every device operation is made of: addresses, dies, sockets, waits and resets.
#include "algorithm/StdNandWalk.h"
#include "platform/Processor.h"

// ---- Scopes ----

StdNand::OperationScope::OperationScope(StdNand& nand) : m_nand(nand) {
  if (!nand.m_bJobReady) Raise(ERR_GENERAL, "Initialization failed");
  nand.SwitchToDie(0, nullptr);
}

StdNand::OperationScope::~OperationScope() {
  if (m_nand.m_pNandAPI->SpeedUpInstalled()) m_nand.m_pNandAPI->SM_ResetSwitchMask();
  if (m_nand.m_DutsOffMask != 0) m_nand.SetDutsState(kEveryDut);
  m_nand.m_LastPage = {};
}

StdNand::DutScope::DutScope(StdNand& nand, DutMask duts) : m_nand(nand), m_before(ActiveDUTMaskGet()) {
  if ((m_before & ~duts) != 0) nand.SetDutsState(m_before & duts);
}

StdNand::DutScope::~DutScope() {
  if ((m_before & m_nand.m_DutsOffMask) == 0) return;
  m_nand.SetDutsState(m_before);
  // CE is high after a die that had no DUT left, and on a legacy socket that was off while it toggled.
  m_nand.ChipEnable();
}

StdNand::SocketsOut::SocketsOut(DutMask duts) {
  for (const Dut dut : kAllDuts) {
    if (!HasDut(duts, dut) || Host().SocketStateGet(SocketOf(dut)) != SKT_STATE_ACTIVE) continue;
    Host().SocketStateSet(SKT_STATE_OFF, SocketOf(dut));
    m_switched |= DutBit(dut);
  }
}

StdNand::SocketsOut::~SocketsOut() {
  for (const Dut dut : kAllDuts) {
    if (HasDut(m_switched, dut)) Host().SocketStateSet(SKT_STATE_ACTIVE, SocketOf(dut));
  }
}

// ---- Blocks and addresses ----

StdNand::BlockPlace StdNand::BlockNumTranslate(uint32_t blk) {
  const bool is_schemes = blk < m_bb_mgr_p->NumBlocksProgGet() || blk < m_bb_mgr_p->NumBlocksReadGet();
  return is_schemes ? PlaceOf(m_bb_mgr_p->BlockNumTranslate(blk)) : PlaceOf(blk);
}

StdNand::BlockPlace StdNand::PlaceToWrite(uint32_t blk) {
  BlockPlace place = BlockNumTranslate(blk);
  const bool is_schemes = blk < m_bb_mgr_p->NumBlocksProgGet() || blk < m_bb_mgr_p->NumBlocksReadGet();
  if (is_schemes && CurrentOperation() != HOST_OP_READ) place.outside |= m_bb_mgr_p->DutsWithoutPlace(blk);
  return place;
}

bool StdNand::FailDutsWithoutRoom(ImagePageInfo& info, uint32_t blk, const BlockPlace& place) {
  bool stop = false;
  for (const Dut dut : kAllDuts) {
    if (!HasDut(place.outside & ActiveDUTMaskGet(), dut) || !ServesData(info, blk, dut)) continue;
    stop |= BadBlockMgr::FailForNoRoom(dut, blk);
  }
  return stop;
}

bool StdNand::ServesData(ImagePageInfo& info, uint32_t blk, Dut dut) {
  for (uint32_t page = 0; page < m_PagesPerBlock; ++page) {
    const uint32_t words = m_bb_mgr_p->NumWordsProgPerPageGet(blk, page);
    const ConstBytes served = m_bb_mgr_p->PageDataGet(blk, page, info).dut[dut];
    if (!served.empty() && !IsErased(WordsOf(served, words).bytes())) return true;
  }
  return false;
}

StdNand::BlockPlace StdNand::PlaceOf(const PerDut<uint32_t>& phys) const {
  const std::span dies(m_pDieInfo, DieCount());
  BlockPlace place = {.dieblk = phys};
  for (const Dut dut : kAllDuts) {
    const auto die = std::ranges::find_if(dies, [&](const NandDieInfo& each) {
      return phys[dut] >= each.firstBlock && phys[dut] <= each.lastBlock;
    });
    if (die == dies.end()) {
      place.outside |= DutBit(dut);
      continue;
    }
    place.die[dut] = die - dies.begin();
    if (Has(SUBTRACT_STARTBLK)) place.dieblk[dut] -= die->firstBlock;
  }
  return place;
}

PerDut<uint16_t> StdNand::RowBytes(const BlockPlace& place, uint32_t page, uint32_t cycle) const {
  return ForEachDut([&](Dut dut) -> uint16_t {
    const uint32_t row = place.dieblk[dut] * m_PagesPerBlock + page;
    return (row >> 8 * cycle) & 0xFF;
  });
}

NANDHardwareAPI::AddressSlot StdNand::GenerateDevAddr(const BlockPlace& place, uint32_t page) const {
  constexpr uint32_t kSlotRowCycles = 3;  // the state machine sends only as many as the device takes
  NANDHardwareAPI::AddressSlot slot = {};
  for (uint32_t cycle = 0; cycle < kSlotRowCycles; ++cycle) {
    const PerDut<uint16_t> bytes = RowBytes(place, page, cycle);
    for (const Dut dut : kAllDuts) slot[ColumnCycles() + cycle] |= uint32_t{bytes[dut]} << 8 * dut;
  }
  return slot;
}

void StdNand::SendAddressed(NAND_COMMAND_E command, const BlockPlace& place, uint32_t page,
                            std::optional<uint32_t> column) {
  m_pNandAPI->CommandWrite(command);
  if (Has(BUS_TOGGLE_CE_AFTER_COMMAND)) ToggleChipEnable();

  const auto send = [this](const PerDut<uint16_t>& bytes) {
    const platform::InterruptLock lock(Has(BUS_LOCK_ADDRESS_CYCLES));
    m_pNandAPI->AddrWriteSet(bytes);
  };
  for (uint32_t cycle = 0; column && cycle < ColumnCycles(); ++cycle) {
    send(SameOnAllDuts<uint16_t>((*column >> 8 * cycle) & 0xFF));
  }
  for (uint32_t cycle = 0; cycle < RowCycles(); ++cycle) send(RowBytes(place, page, cycle));
}

bool StdNand::BlkAddSet(NAND_COMMAND_E command, uint32_t blk, const BlockPlace& place, uint32_t page,
                        uint32_t polls) {
  if (!BusyWait(polls, READ, DeviceAddrCompute(blk, page))) return false;
  const bool reset_first =
      (m_bResetBeforeProg && command == PAGE_PROGRAM) || (m_bResetBeforeRead && command == READ_MAIN_ARRAY);
  if (reset_first && !SendReset()) return false;
  SendAddressed(command, place, page, command == BLOCK_ERASE ? std::nullopt : std::optional(0u));
  return true;
}

bool StdNand::StartOneCycleRead(uint32_t blk, const BlockPlace& place, uint32_t page) {
  if (!BlkAddSet(READ_MAIN_ARRAY, blk, place, page, m_read_timeout)) return false;
  if (!BusyWait(m_read_timeout, READ, DeviceAddrCompute(blk, page))) return false;
  m_pNandAPI->CommandWrite(READ_MAIN_ARRAY);
  return true;
}

StdNand::ReadStart StdNand::SendPageRead(uint32_t blk, const BlockPlace& place, uint32_t page,
                                         ReadPurpose purpose) {
  if (!HasTwoCycleRead()) {
    return StartOneCycleRead(blk, place, page) ? ReadStart::kReady : ReadStart::kNotAddressed;
  }
  {
    const platform::InterruptLock lock(purpose == ReadPurpose::kVerify && Has(LAYOUT_LOCK_READ_ADDRESS));
    if (!BlkAddSet(READ_MAIN_ARRAY, blk, place, page, m_read_timeout)) return ReadStart::kNotAddressed;
  }
  m_pNandAPI->CommandWrite(READ_CONFIRM);
  if (!BusyWait(m_read_timeout, READ, DeviceAddrCompute(blk, page))) return ReadStart::kStayedBusy;
  m_pNandAPI->CommandWrite(READ_MAIN_ARRAY);  // leaves the status mode
  if (purpose != ReadPurpose::kInspect && Has(BUS_TWO_CYCLE_READ_STRICT)) {
    m_pNandAPI->CommandWrite(READ_CONFIRM);
  }
  platform::Spin(kCyclePause);
  return ReadStart::kReady;
}

// ---- Dies and sockets ----

void StdNand::ToggleChipEnable() {
  ChipDisable();
  ChipEnable();
}

bool StdNand::CheckDieExist(uint32_t die, const BlockPlace* place) {
  return DieCount() == 1 || place == nullptr || std::ranges::count(place->die, die) != 0;
}

bool StdNand::SwitchToDie(uint32_t die, const BlockPlace* place) {
  if (DieCount() == 1) return true;
  ChipDisable();
  DutMask duts = kEveryDut;
  for (const Dut dut : kAllDuts) {
    if (place != nullptr && place->die[dut] != die) duts &= ~DutBit(dut);
  }
  if (!SetDutsState(duts)) return false;

  m_pinCE = m_pDieInfo[die].pinCE;
  ChipEnable();
  m_DevParms->DeviceID = static_cast<uint16_t>(m_pDieInfo[die].deviceID);
  return true;
}

bool StdNand::SetDutsState(DutMask duts) {
  if (Has(RESET_DATA_CYCLE_BEFORE_SWITCH)) m_pNandAPI->DataWrite(0xFF);
  const DutMask active = ActiveDUTMaskGet();
  for (const Dut dut : kAllDuts) {
    if (HasDut(active & ~duts, dut)) {
      m_pFlashProgAPI->SocketStateSet(SKT_STATE_OFF, SocketOf(dut));
      m_DutsOffMask |= DutBit(dut);
    } else if (HasDut(duts & ~active & m_DutsOffMask, dut)) {
      m_pFlashProgAPI->SocketStateSet(SKT_STATE_ACTIVE, SocketOf(dut));
      m_DutsOffMask &= ~DutBit(dut);
    }
  }
  return ActiveDUTMaskGet() != 0;
}

bool StdNand::MisCompare(DEV_OP_E op, DutMask duts, uint32_t address, uint16_t expected) {
  const bool go_on = duts != 0 && m_pFlashProgAPI->DUTFailReport(op, duts, address, expected);
  return go_on || m_DutsOffMask != 0;
}

OP_RESULT_E StdNand::EngageStateMachine(OP_RESULT_E reset_failure, bool interleaved_verify) {
  if (!ResetDevice()) return reset_failure;
  if (StopRequested()) return RESULT_STOPPED;
  m_pNandAPI->ReadCycle();  // turns the data bus around
  ChipEnable();
  m_pNandAPI->SM_Clear();
  m_pNandAPI->SM_SetInterleavedVerify(interleaved_verify);
  m_pNandAPI->SM_SetSwitchMask();
  LoadDefaultCompareMask();
  return RESULT_PASS;
}

// ---- Waits and resets ----

DutMask StdNand::PollStatus(uint32_t polls, uint16_t expected, uint16_t compared, bool repeat_command,
                            uint32_t pause) {
  m_pCmpData.Write(expected);
  m_pCmpMask.Write(static_cast<uint16_t>(~compared));
  m_pNandAPI->CommandWrite(READ_STATUS);
  DutMask differing = 0;
  for (; polls != 0; --polls) {
    differing = m_pNandAPI->ReadCycle();
    if (differing == 0) break;
    if (repeat_command) m_pNandAPI->CommandWrite(READ_STATUS);
    platform::Spin(pause);
  }
  return differing;
}

DutMask StdNand::PollProgramStatus() {
  return PollStatus(m_DevParms->ProgBusyPolls, PassedStatus(), PassedStatus() | STATUS_FAILED,
                    Has(LAYOUT_REPEAT_COMMANDS), kCyclePause);
}

bool StdNand::BusyWait(uint32_t polls, DEV_OP_E op, uint32_t address, bool report) {
  const DutMask busy = PollStatus(polls, m_ReadyBit, m_ReadyBit, Has(LAYOUT_REPEAT_COMMANDS), kCyclePause);
  return busy == 0 || !report || MisCompare(op, busy, address, 0);
}

bool StdNand::SendReset() {
  ToggleChipEnable();
  m_pNandAPI->CommandWrite(RESET_DEVICE);
  return BusyWait(m_ResetTimeout, READ, 0);
}

bool StdNand::ResetDie() {
  if (!SendReset()) return false;
  const bool in_read_mode = StartOneCycleRead(0, BlockPlace{}, 0);
  ChipDisable();
  return in_read_mode;
}

bool StdNand::ResetDevice() {
  bool reset = true;
  for (uint32_t die = 0; reset && die < DieCount(); ++die) {
    SwitchToDie(die, nullptr);
    reset = ResetDie();
  }
  SwitchToDie(0, nullptr);
  ChipDisable();
  return reset;
}

void StdNand::ResetDeviceOrRaise(Where where) {
  if (!ResetDevice()) Raise(ERR_GENERAL, "Unknown error calling ResetDie", where);
}
