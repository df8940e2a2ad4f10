#include "bbm/images/TiImagesScheme.h"

void TiImagesScheme::ReadSettings() {
  m_Image1Start = SettingOr("TI Parition: 1st Image Start Block", m_Image1Start);
  m_Image2Start = SettingOr("TI Partition: 2nd Image Start Block", m_Image2Start);
  m_FSStart = SettingOr("TI Partition: FS Image Start Block", m_FSStart);
  m_Image1Size = SettingOr("TI Partition: 1st Image Code Size (blocks)", m_Image1Size);
  m_Image2Size = SettingOr("TI Partition: 2nd Image Code Size (blocks)", m_Image2Size);
}

void TiImagesScheme::Initialize() {
  m_max_bad_blocks = ReserveBlocks();
  BadBlockMgr::Initialize();
  ReadSettings();
  if (m_Image1Start >= m_Image2Start || m_Image2Start >= m_FSStart) {
    Raise(ERR_GENERAL, "Image 1 followed by 2 then File System");
  }
  if (m_Image1Size > m_Image2Start - m_Image1Start) Raise(ERR_GENERAL, "Image 1 runs into Image 2");
  if (m_Image2Size > m_FSStart - m_Image2Start) Raise(ERR_GENERAL, "Image 2 runs into the File System");
  m_Image1Pad = m_Image2Start - m_Image1Start - m_Image1Size;
  m_Image2Pad = m_FSStart - m_Image2Start - m_Image2Size;

  LayOutReserve(m_image_blocks);
  if (m_FSStart > m_usUserBlkAmount) Raise(ERR_GENERAL, "File System starts beyond the user area");
  SelectBlocks(m_Image2Start - m_Image1Pad, m_Image2Start, false);
  SelectBlocks(m_FSStart - m_Image2Pad, m_FSStart, false);
  SelectMapBlocks();
}

bool TiImagesScheme::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  bool stop = false;
  for (const Dut dut : kAllDuts) stop |= CheckImagesFit(dut);
  return stop || BMPBufferGenerate();
}

bool TiImagesScheme::CheckImagesFit(Dut dut) {
  const auto lacks_padding = [dut](uint32_t image, uint32_t padding) {
    return FailDut(
        dut, 1,
        "There are too many bad blocks in Image %d on the device need:%d blocks of padding on DUT%d \n",
        image, padding, SocketOf(dut));
  };
  const BadBlockList bad = BadBlocks(dut);
  if (bad.CountIn(0, m_Image2Start) > m_Image1Pad) return lacks_padding(1, m_Image1Pad);
  return bad.CountIn(m_Image2Start, m_FSStart) > m_Image2Pad && lacks_padding(2, m_Image2Pad);
}

DutMask TiImagesScheme::DutsWithoutPlace(uint32_t logical) {
  if (logical >= m_Image1Start) return 0;
  return DutsWhere([&](Dut dut) { return PlaceOf(dut, logical) >= m_Image1Start; });
}

uint32_t TiImagesScheme::PlaceOf(Dut dut, uint32_t logical) {
  constexpr uint32_t kPlaceOfPadding = 0;  // never programmed, but a read has to find it somewhere
  const auto in_image = [&](uint32_t start, uint32_t size) {
    return logical - start < size ? BadBlocks(dut).Skip(logical, start) : kPlaceOfPadding;
  };
  if (logical < m_Image1Start) return in_image(0, m_Image1Start);
  if (logical < m_Image2Start) return in_image(m_Image1Start, m_Image1Size);
  if (logical < m_FSStart) return in_image(m_Image2Start, m_Image2Size);
  return FlashFxScheme::PlaceOf(dut, logical);
}

FlashFxFormat TiImagesFlashFx3Scheme::MapFormat() const {
  const uint32_t blocks = m_dev_blocks - m_FSStart;
  FlashFxFormat format = Format3_0();
  format.data_blocks = blocks - ProportionalReserve(blocks);
  format.block_size = BlockWords();
  format.reserve_blocks = ProportionalReserve(blocks);
  return format;
}
