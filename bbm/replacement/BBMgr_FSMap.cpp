#include <algorithm>

#include "bbm/Scheme.h"
#include "bbm/replacement/FileSystemMap.h"

namespace {

// The image's first page says where the RBA lies. Page 0 of blocks 0 and 1 repeats that, and adds the map:
//
//   36  u16 LE  first block of the RBA
//   38  u16 LE  blocks of the RBA
//   40          little-endian entries, with room for one per RBA block, but for 117 at most
class BBMgrFSMap : public FileSystemMap {
 public:
  using FileSystemMap::FileSystemMap;
  ~BBMgrFSMap() override { dbgprintf("BBMgrFSMap: dtor\n"); }

  void Initialize() override {
    std::array<uint8_t, kHeaderBytes> header;
    PutBytes(header, 0, ConstSlice(FirstChunk(), kHeaderOffset, kHeaderBytes));
    m_usRBAStartNo = GetLe16(header, 0);
    m_usRBABlkAmount = GetLe16(header, 2);
    m_max_bad_blocks = std::min(m_usRBABlkAmount, kMaxEntries);

    InitializeMap({.blocks = 2,
                   .offset = kHeaderOffset,
                   .header_bytes = kHeaderBytes,
                   .entry_bytes = m_max_bad_blocks * kEntryBytes,
                   .rba_end = RbaEnd::kBelowLastBlock});
    for (const Dut dut : kAllDuts) PutBytes(m_FSMap.All(dut), 0, header);
  }

 private:
  static constexpr uint32_t kHeaderOffset = 36;
  static constexpr uint32_t kHeaderBytes = 4;
  static constexpr uint32_t kMaxEntries = 117;

  ConstBytes FirstChunk() const {
    ImagePageInfo info;
    Host().ImageChunkSelect(0);
    Host().ImageChunkGet(&info);
    const uint32_t least_bytes = std::max(2 * m_pages_per_block, kHeaderOffset + kHeaderBytes);
    if (info.imageOffset != 0 || info.Bytes().size() < least_bytes) {
      Raise(ERR_GENERAL, "can't get image buffer");
    }
    return info.Bytes();
  }

  ByteOrder EntryOrder() const override { return ByteOrder::kLittle; }

  bool FailForMapBlock(Dut dut) override {
    return FailDut(dut, 0, "Both blocks for map table are bad on DUT%d", dut + 1);
  }
};

}  // namespace

BB_SCHEME(BBMgr_FSMap, .id = 0x07, .name = "File System Map style", .construct = ConstructScheme<BBMgrFSMap>)
