#include "bbm/Scheme.h"
#include "bbm/replacement/FileSystemMap.h"

namespace {

// The RBA is the top of the device, one block for each bad block allowed. The map takes all of block 0's
// first page, spare area included, but for its first 8 bytes.
class BBMgrFS : public FileSystemMap {
 public:
  using FileSystemMap::FileSystemMap;
  ~BBMgrFS() override { dbgprintf("BBMgrFS: dtor\n"); }

  void Initialize() override {
    Log("No image page get.\n");
    m_usRBABlkAmount = m_max_bad_blocks;
    m_usRBAStartNo = m_dev_blocks - m_max_bad_blocks;
    InitializeMap({.blocks = 1, .offset = kMapOffset, .entry_bytes = m_page_sz_bytes - kMapOffset});
  }

 private:
  static constexpr uint32_t kMapOffset = 8;

  // Either way the device gets each number low byte first.
  ByteOrder EntryOrder() const override {
    return m_dev_word_size == 2 && !HostSwapsBytes() ? ByteOrder::kBig : ByteOrder::kLittle;
  }

  bool FailForMapBlock(Dut dut) override {
    return FailDut(dut, 0, "Block 0 for map table is bad on DUT%d.", dut + 1);
  }
};

}  // namespace

BB_SCHEME(BBMgr_FS, .id = 0x0B, .name = "File System style", .construct = ConstructScheme<BBMgrFS>)
