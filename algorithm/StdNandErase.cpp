// Erase: the whole device block by block, or the logical blocks of the scheme.
#include "algorithm/StdNandWalk.h"
#include "platform/Processor.h"

OP_RESULT_E StdNand::Erase() {
  const OperationScope operation(*this);
  const OP_RESULT_E result = Has(LAYOUT_ERASE_USING_BBM) ? EraseUsingBBM() : EraseFullDevice();
  if (Has(RESET_ONCE_AFTER_ERASE) && !ResetDevice()) return RESULT_ERASE_FAILED;
  SwitchToDie(0, nullptr);
  return result;
}

// The host's selection is read as physical blocks here, and has no say on those beyond the scheme's count.
OP_RESULT_E StdNand::EraseFullDevice() {
  dbgprintf("StdNand::EraseFullDevice()\n");
  const uint32_t selectable = m_bb_mgr_p->NumBlocksProgGet();
  ChipDisable();
  return ForEachPhysicalBlock([&](uint32_t blk, const BlockPlace& place) {
    if (blk < selectable && !IsSelected(blk + m_HostBlkOffset, BLOCK_LIST_ERASE)) return RESULT_PASS;
    if (StopRequested()) return RESULT_STOPPED;
    // An erase would destroy the mark, which only a job without bad-block handling wants.
    const SocketsOut where_bad(m_BBHandlingType != 0 ? DutsWithBadBlock(blk) : 0);
    return ActiveDUTMaskGet() != 0 ? EraseBlock(blk, place) : RESULT_PASS;
  });
}

OP_RESULT_E StdNand::EraseUsingBBM() {
  dbgprintf("StdNand::EraseUsingBBM()\n");
  const uint32_t count = m_bb_mgr_p->NumBlocksProgGet();
  ChipEnable();
  return ForEachPlacedBlock(0, count, BLOCK_LIST_ERASE, [this](uint32_t blk, const BlockPlace& place) {
    return OnDutsInside(place, kEveryDut, [&] { return EraseBlock(blk, place); });
  });
}

bool StdNand::StartErase(uint32_t blk, const BlockPlace& place) {
  ToggleChipEnable();
  if (!BlkAddSet(BLOCK_ERASE, blk, place, 0, m_read_timeout)) return false;
  m_pNandAPI->CommandWrite(ERASE_CONFIRM);
  platform::Spin(kCyclePause);
  return true;
}

DutMask StdNand::PollEraseStatus(uint16_t expected, uint16_t compared) {
  constexpr uint32_t kPollPause = 100;
  return PollStatus(m_DevParms->EraseBusyPolls, expected, compared, /*repeat_command=*/false, kPollPause);
}

OP_RESULT_E StdNand::EraseBlock(uint32_t blk, const BlockPlace& place) {
  if (!StartErase(blk, place)) return RESULT_ERASE_FAILED;
  if (const DutMask failed = PollEraseStatus(PassedStatus(), PassedStatus() | STATUS_FAILED)) {
    dbgprintf(
        "StdNand::EraseBlock(): Erase fail on logblock = #%d, die blocks num: DUT1=#%d, DUT2=#%d, DUT3=#%d, "
        "DUT4=#%d\n",
        blk, place.dieblk[0], place.dieblk[1], place.dieblk[2], place.dieblk[3]);
    if (!MisCompare(ERASE, failed, DeviceAddrCompute(blk, 0), PassedStatus())) return RESULT_ERASE_FAILED;
  }
  return Has(RESET_ONCE_AFTER_ERASE) || ResetDie() ? RESULT_PASS : RESULT_ERASE_FAILED;
}
