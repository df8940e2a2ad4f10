#include "bbm/ReservedArea.h"

#include "bbm/BadBlockMgr.h"
#include "bbm/DeviceChecks.h"

namespace {

uint32_t ReadSetting(const char* name, ReservedArea::Missing missing, Where where) {
  return missing == ReservedArea::Missing::kRaises ? BadBlockMgr::SFValueGetPrivate(name, where)
                                                   : SettingOr(name, 0);
}

}  // namespace

void ReservedArea::ReadRba(Missing missing, Where where) {
  m_usRBAStartNo = ReadSetting(BadBlockMgr::m_spec_func_RBA_start, missing, where);
  m_usRBABlkAmount = ReadSetting(BadBlockMgr::m_spec_func_RBA_size, missing, where);
  PostRba();
}

void ReservedArea::ReadUba(Missing missing, Where where) {
  m_usUBAStartNo = ReadSetting(BadBlockMgr::m_spec_func_UBA_start, missing, where);
  PostUba();
}

void ReservedArea::PostRba() const {
  Log("m_usRBAStartNo=%d, m_usRBABlkAmount=%d", m_usRBAStartNo, m_usRBABlkAmount);
}

void ReservedArea::PostUba() const { Log("m_usUBAStartNo=%d", m_usUBAStartNo); }

void ReservedArea::CheckLayout(uint32_t image_blocks, uint32_t dev_blocks, RbaEnd end, Where where) const {
  RequireImageFitsDevice(image_blocks, dev_blocks, where);
  if (m_usUBAStartNo >= dev_blocks) Raise(ERR_GENERAL, "UBA area exceeds device size.", where);
  CheckRbaEnd(dev_blocks, end, where);
  if (m_usUBAStartNo >= m_usRBAStartNo && m_usUBAStartNo - m_usRBAStartNo <= m_usRBABlkAmount) {
    Raise(ERR_GENERAL, "UBA start block is in RBA area.", where);
  }
}

void ReservedArea::CheckRbaEnd(uint32_t dev_blocks, RbaEnd end, Where where) const {
  const uint64_t rba_end = uint64_t{m_usRBAStartNo} + m_usRBABlkAmount;
  if (rba_end > dev_blocks || (end == RbaEnd::kBelowLastBlock && rba_end == dev_blocks)) {
    Raise(ERR_GENERAL, "RBA area exceeds device size.", where);
  }
  if (end == RbaEnd::kAtDeviceEnd && rba_end != dev_blocks) {
    Raise(ERR_GENERAL, "RBA area is not at the end of the device", where);
  }
}

void ReservedArea::CheckUnlockedStart(uint64_t first_block, Where where) const {
  if (first_block < m_usUBAStartNo) Raise(ERR_GENERAL, "Start of second partition is below UBA start", where);
  if (first_block >= m_usRBAStartNo) {
    Raise(ERR_GENERAL, "Start of second partition overlaps with RBA area", where);
  }
}

uint32_t ReservedArea::ReplacementBlockCount(uint32_t set_aside, Where where) const {
  if (m_usRBABlkAmount < set_aside) {
    Raise(ERR_GENERAL, Format("RBA area is too small, it needs at least %d blocks.", set_aside), where);
  }
  return m_usRBABlkAmount - set_aside;
}

uint32_t ReservedArea::UserBlockCount(uint32_t image_blocks, uint32_t least, Where where) const {
  const uint64_t left_out =
      uint64_t{m_usUBAStartNo} + (m_usRBAStartNo > m_usUBAStartNo ? m_usRBABlkAmount : 0);
  if (left_out + least > image_blocks) Raise(ERR_GENERAL, "No blocks are left for the UBA area.", where);
  return image_blocks - static_cast<uint32_t>(left_out);
}

uint32_t ReservedArea::UserBlockPlace(uint32_t logical) const {
  const uint32_t block = m_usUBAStartNo + logical;
  return m_usUBAStartNo <= m_usRBAStartNo && block >= m_usRBAStartNo ? block + m_usRBABlkAmount : block;
}

void AssignReplacementsUp(BadBlockList bad, uint32_t from) {
  for (uint32_t m = 0; m < bad.Count(); ++m) bad[m].repl_blk = bad.GoodUp(from, m);
}

void AssignReplacementsDown(BadBlockList bad, uint32_t from) {
  for (uint32_t m = 0; m < bad.Count(); ++m) bad[m].repl_blk = bad.GoodDown(from, m);
}

bool FailReserveTooSmall(Dut dut, uint32_t count) {
  return BadBlockMgr::FailDut(dut, 1, "Reserved block array too small, need:%d blocks on DUT%d \n", count,
                              dut + 1);
}

bool FailMapTableTooSmall(Dut dut, uint32_t count) {
  return BadBlockMgr::FailDut(dut, 1, "Map table is too small for %d blocks on DUT%d \n", count, dut + 1);
}

void PostMaxUserDataSize(uint64_t bytes) {
  Log("Max user data size = %d bytes", static_cast<uint32_t>(bytes));
}
