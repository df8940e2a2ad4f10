#include "bbm/partition/EfsSkip.h"

#include <algorithm>

void EfsSkip::InitializeLayout(Where where) {
  BBMgr_Qualcomm::Initialize();
  m_DeviceFSStartBlk = SettingOr(m_sDeviceFSStart, m_DeviceFSStartBlk);
  m_ImageFSStartBlk = SettingOr(m_sImageFSStart, m_ImageFSStartBlk);
  m_BootPartSize = SettingOr(m_sBootPartSize, m_BootPartSize);
  if (m_ImageFSStartBlk > m_DeviceFSStartBlk) {
    Raise(ERR_GENERAL, "Device FS start is less than the Image FS start.", where);
  }
  if (m_BootPartSize > m_DeviceFSStartBlk) {
    Raise(ERR_GENERAL, "Device FS start is less than the Boot/Code Partition Size.", where);
  }
  m_FSPaddingBlks = m_DeviceFSStartBlk - m_BootPartSize;
  SelectBlocks(m_BootPartSize, std::min(m_ImageFSStartBlk, m_dev_blocks), false);
}

bool EfsSkip::BadBlocksReadNotify() {
  if (BBMgr_Qualcomm::BadBlocksReadNotify()) return true;
  bool stop = false;
  for (const Dut dut : kAllDuts) {
    if (Rejects(dut)) stop |= ReportDut(dut, 1);
  }
  return stop;
}

bool EfsSkip::FsStartIsBad(Dut dut) {
  if (!BadBlocks(dut).Contains(m_DeviceFSStartBlk)) return false;
  Log("Device FS Start block is bad on DUT %d.", SocketOf(dut));
  return true;
}

bool EfsSkip::PaddingTooSmallUpToFsStart(Dut dut) {
  const uint32_t end = std::min(m_DeviceFSStartBlk, m_dev_blocks) + 1;  // the FS start itself counts
  if (BadBlocks(dut).CountIn(0, end) <= m_FSPaddingBlks) return false;
  LogTooManyBeforeFsStart(dut);
  return true;
}

bool EfsSkip::PaddingTooSmallForAll(Dut dut) {
  const uint32_t count = BadBlocks(dut).Count();
  if (count <= m_FSPaddingBlks) return false;
  Log("Reserved block array too small, need:%d blocks on DUT%d \n", count, SocketOf(dut));
  return true;
}

void EfsSkip::LogTooManyBeforeFsStart(Dut dut) const {
  Log("There are too many bad blocks before the FS start on the device need:%d blocks of padding on DUT%d \n",
      m_FSPaddingBlks, SocketOf(dut));
}

uint32_t EfsSkip::FirstFsBlock() const { return std::max(BootEnd(), m_ImageFSStartBlk); }

PerDut<uint32_t> EfsSkip::BlockNumTranslate(uint32_t logical) {
  return ForEachDut([&](Dut dut) {
    const BadBlockList bad = BadBlocks(dut);
    if (logical < BootEnd()) return PlaceBootBlock(logical, bad);
    if (logical < FirstFsBlock()) return PlaceGapBlock(logical, bad);
    return bad.GoodUp(m_DeviceFSStartBlk, logical - FirstFsBlock());
  });
}
