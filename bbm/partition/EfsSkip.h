#pragma once

#include <cstdint>

#include "bbm/skip/BBMgr_Qualcomm.h"

// An image with a boot part, a gap that is not programmed, and a file system (EFS). The boot part is skipped
// from block 0 on, and the file system from the device's FS start on. The blocks between them are padding for
// the boot part's bad blocks.
class EfsSkip : public BBMgr_Qualcomm {
 public:
  using BBMgr_Qualcomm::BBMgr_Qualcomm;
  using BBMgr_Qualcomm::BlockNumTranslate;

  // Starts with InitializeLayout.
  void Initialize() override = 0;
  bool BadBlocksReadNotify() override;
  // A block of the file system may come to lie past the device's end.
  PerDut<uint32_t> BlockNumTranslate(uint32_t logical) override;

 protected:
  // Initializes the base, reads the settings and deselects the gap. Raises ERR_GENERAL at the caller's place
  // when the boot part or the image's FS start lies above the device's FS start.
  void InitializeLayout(Where where = Where::current());

  // Whether the socket must be failed: the first of the objections below that applies.
  virtual bool Rejects(Dut dut) { return FsStartIsBad(dut) || PaddingTooSmallUpToFsStart(dut); }
  // Each of these posts its line to the event log when it answers true.
  bool FsStartIsBad(Dut dut);
  bool PaddingTooSmallUpToFsStart(Dut dut);
  bool PaddingTooSmallForAll(Dut dut);
  void LogTooManyBeforeFsStart(Dut dut) const;

  // The logical block behind the boot part, and the one that goes to the device's FS start.
  virtual uint32_t BootEnd() const { return m_BootPartSize; }
  uint32_t FirstFsBlock() const;
  virtual uint32_t PlaceBootBlock(uint32_t logical, BadBlockList bad) const { return bad.Skip(logical); }
  virtual uint32_t PlaceGapBlock(uint32_t /*logical*/, BadBlockList) const { return kNoBlock; }

  uint32_t m_ImageFSStartBlk = 1023;
  uint32_t m_DeviceFSStartBlk = 1023;
  uint32_t m_FSPaddingBlks = 0;
  uint32_t m_BootPartSize = 900;

 private:
  static constexpr char m_sDeviceFSStart[] = "EFS: Device Start block";
  static constexpr char m_sImageFSStart[] = "EFS: Image Start block";
  static constexpr char m_sBootPartSize[] = "EFS: Boot/Code Partition Size";
};
