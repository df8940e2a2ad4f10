// Two code images for a TI boot flow, below a FlashFX file system:
//
//   | ... | image 1 | padding | image 2 | padding | file system ... | reserve |
//
// Each image skips its bad blocks, from its own start on, into its padding.
#pragma once

#include "bbm/images/FlashFxScheme.h"

class TiImagesScheme : public FlashFxScheme {
 public:
  using FlashFxScheme::FlashFxScheme;

  // Raises ERR_GENERAL unless the areas follow each other in the order drawn above.
  void Initialize() override;
  // Also fails each socket with more bad blocks than an image has padding.
  bool BadBlocksReadNotify() override;
  // The DUTs on which a block in front of image 1, which has no padding, is pushed onto it.
  DutMask DutsWithoutPlace(uint32_t logical) override;

 protected:
  // Lets the job's settings replace the five values below.
  virtual void ReadSettings();
  uint32_t PlaceOf(Dut dut, uint32_t logical) override;

  uint32_t m_Image1Start = 1;
  uint32_t m_Image2Start = 88;
  uint32_t m_FSStart = 128;
  uint32_t m_Image1Size = 85;
  uint32_t m_Image2Size = 25;

 private:
  bool CheckImagesFit(Dut dut);

  uint32_t m_Image1Pad = 0;
  uint32_t m_Image2Pad = 0;
};

// The same with a map of version 3.0, which knows of the file system's blocks only. The reserve is as large
// as the job's limit of bad blocks, whatever the map says.
class TiImagesFlashFx3Scheme : public TiImagesScheme {
 public:
  using TiImagesScheme::TiImagesScheme;

 protected:
  uint32_t ReserveBlocks() const override { return m_max_bad_blocks; }
  FlashFxFormat MapFormat() const override;
  uint32_t FirstReplaced() const override { return m_FSStart; }
  uint32_t ReplacementEntry(uint32_t bad_blk) const override {
    return InsertParityBit(bad_blk - m_FSStart, 31);
  }
};
