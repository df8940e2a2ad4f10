#pragma once

#include <cstdint>

#include "bbm/replacement/RbaMapInImage.h"

// The image steps over the RBA, whose good blocks replace the bad ones in ascending order. Page 0 of its
// first blocks carries a map with an entry for every bad block, those inside the RBA too:
//
//   0  u16  bad block
//   2  u16  its replacement
class FileSystemMap : public RbaMapInImage {
 public:
  using RbaMapInImage::RbaMapInImage;

  PageData PageDataGet(uint32_t blk, uint32_t page, ImagePageInfo& info) override;

 protected:
  static constexpr uint32_t kEntryBytes = 4;

  struct MapLayout {
    uint32_t blocks = 0;        // that carry the map
    uint32_t offset = 0;        // in the page
    uint32_t header_bytes = 0;  // in front of the entries, which the scheme fills in once
    uint32_t entry_bytes = 0;   // room for the entries; what they leave is erased
    RbaEnd rba_end = RbaEnd::kInsideDevice;
  };

  // All of Initialize that follows the choice of the RBA and of the limit of bad blocks.
  void InitializeMap(const MapLayout& layout);

  virtual ByteOrder EntryOrder() const = 0;
  // Fails a DUT with a bad block among those that carry the map. True: the host said stop.
  virtual bool FailForMapBlock(Dut dut) = 0;

 private:
  bool BMPBufferGenerate(Dut dut) override;

  MapLayout m_layout;
};
