#pragma once

#include <cstdint>

#include "bbm/replacement/RbaMapInImage.h"

// The RBA is the top of the device, 20 blocks for every full 1024, and replaces the bad blocks below it in
// ascending order. The map has 4 bytes for each RBA block: the entries of those bad blocks, then 0xFF. It is
// merged into block 0's first page; what that main area cannot take replaces page 1.
//
// Block 0 is followed by a dump area that the image leaves free.
class FileSystemMap2 : public RbaMapInImage {
 public:
  using RbaMapInImage::RbaMapInImage;

  void Initialize() override;
  PerDut<uint32_t> BlockNumTranslate(uint32_t logical) override;
  PageData PageDataGet(uint32_t blk, uint32_t page, ImagePageInfo& info) override;

 protected:
  static constexpr uint32_t kEntryBytes = 4;

  // Where the map starts in page 0.
  virtual uint32_t MapOffset() const { return 12; }
  // Writes the bad block, then its replacement, each as a u16 in the order of the bus: high byte first on 16
  // bits, low byte first on 8.
  virtual void PutEntry(Bytes entry, const BB_LIST_ENTRY& blocks) const;
  // Where logical block 1 lies: the required setting "Dump Area Start Block".
  virtual uint32_t ReadSecondBlock() const { return SFValueGetPrivate("Dump Area Start Block"); }
  // Posts the blocks below the RBA, and their size.
  virtual void PostUserArea(uint32_t blocks, uint32_t bytes) const;

 private:
  static constexpr uint32_t kBlocksPerShare = 1024;
  static constexpr uint32_t kRbaBlocksPerShare = 20;

  bool BMPBufferGenerate(Dut dut) override;
  uint32_t MapBytes() const { return m_usRBABlkAmount * kEntryBytes; }
  PageData RestOfMap(uint32_t from);

  uint32_t m_DumpAreaOffset = 0;
};
