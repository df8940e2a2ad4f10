#include <algorithm>

#include "bbm/DeviceChecks.h"
#include "bbm/Scheme.h"
#include "bbm/partition/AreaSkip.h"

namespace {

// Boot code, tokens and the OS image. The first two end in a reserve for their bad blocks; what is left of
// the device's limit is the OS image's reserve, behind the last logical block.
class BBMgr_ZoveMP : public AreaSkip {
 public:
  BBMgr_ZoveMP(const BB_SCHEME_PARAMS& params, uint32_t mark_offset) : AreaSkip(params, mark_offset) {
    dbgprintf("BBMgr_ZoveMP: contruct\n");
  }
  ~BBMgr_ZoveMP() override { dbgprintf("BBMgr_ZoveMP: dtor\n"); }

  void Initialize() override {
    AreaSkip::Initialize();
    m_dwBootCodeMaxBB = SpecialFeature("PMP: BootCode Parition MaxBB");
    m_dwTokensMaxBB = SpecialFeature("PMP: Tokens Parition MaxBB");
    m_dwTokensPhyStartBlock = StartBlock("PMP: Tokens Parition Physical Block starts");
    m_dwOSImagePhyStartBlock = StartBlock("PMP: OS Image Parition Physical Block starts");
    m_partitions = Partitions();
    m_partitions.SetSetcotFlag();
    dbgprintf("BBMgr_ZoveMP::Initialize ()\n");
    dbgprintf("BCPMAXBB=#%d, TPMAXBB=#%d,TPBS=#%d,OPBS=#%d\n", m_dwBootCodeMaxBB, m_dwTokensMaxBB,
              m_dwTokensPhyStartBlock, m_dwOSImagePhyStartBlock);
  }

  uint32_t NumBlocksProgGet() override {
    return std::min(m_image_blocks, m_dev_blocks - m_max_bad_blocks + m_dwTokensMaxBB + m_dwBootCodeMaxBB);
  }

  bool BadBlocksReadNotify() override {
    if (AreaSkip::BadBlocksReadNotify()) return true;
    bool stop = false;
    for (const Dut dut : kAllDuts) stop |= CheckReserves(dut);
    return stop;
  }

  PerDut<uint32_t> BlockNumTranslate(uint32_t logical) override {
    if (m_partitions.IsPadding(logical)) return SameOnAllDuts(StandInBlock());
    return BlockNumTranslate_Skip(logical, m_partitions.Of(logical).first);
  }

 private:
  enum Partition : uint32_t { kBootCode, kTokens };

  static uint32_t StartBlock(const char* name) {
    const std::optional<uint32_t> block = Setting(name);
    if (!block) Raise(ERR_GENERAL, Format("Missed %s'", name));
    return *block;
  }

  // Raises ERR_GENERAL when the settings do not fit each other or the device.
  AreaTable Partitions() const {
    const uint32_t tokens = m_dwTokensPhyStartBlock;
    const uint32_t os_image = m_dwOSImagePhyStartBlock;
    if (m_dwBootCodeMaxBB > tokens) Raise(ERR_GENERAL, "ERROR: m_dwBootCodeMaxBB>m_dwTokensPhyStartBlock");
    if (os_image < tokens || os_image > m_dev_blocks || m_dwTokensMaxBB >= os_image - tokens) {
      Raise(ERR_GENERAL, "ERROR: m_dwTokensMaxBB>=m_dwOSImagePhyStartBlock-m_dwTokensPhyStartBlock");
    }
    return {{0, tokens - m_dwBootCodeMaxBB, tokens},
            {tokens, os_image - m_dwTokensMaxBB, os_image},
            {os_image, m_dev_blocks, m_dev_blocks}};
  }

  // True: the host said stop.
  bool CheckReserves(Dut dut) {
    const auto fail = [dut](uint32_t count, const char* partition) {
      return FailDut(dut, 1, "There are too many bad blocks#%d in %s partition on DUT%d \n", count, partition,
                     dut);
    };
    const uint32_t in_boot_code = m_partitions[kBootCode].CountOf(BadBlocks(dut));
    const uint32_t in_tokens = m_partitions[kTokens].CountOf(BadBlocks(dut));
    if (in_boot_code > m_dwBootCodeMaxBB) return fail(in_boot_code, "bootcode");
    return in_tokens > m_dwTokensMaxBB && fail(in_tokens, "tokens");
  }

  // What is read for a block of a reserve: the highest block behind the logical ones that is good on every
  // socket that is still on. Without one, the reserve has no place.
  uint32_t StandInBlock() {
    for (uint32_t end = m_dev_blocks; end > NumBlocksProgGet(); --end) {
      const auto lists_it = [&](Dut dut) { return IsActive(dut) && BadBlocks(dut).Contains(end - 1); };
      if (std::ranges::none_of(kAllDuts, lists_it)) return end - 1;
    }
    return kNoBlock;
  }

  uint32_t m_dwBootCodeMaxBB = 0;
  uint32_t m_dwTokensMaxBB = 0;
  uint32_t m_dwTokensPhyStartBlock = 0;
  uint32_t m_dwOSImagePhyStartBlock = 0;
  AreaTable m_partitions;
};

}  // namespace

BB_SCHEME(BBMgr_Zove_MultiPartition, .id = 0x5D, .name = "Zove MultiPartition",
          .construct = ConstructScheme<BBMgr_ZoveMP>)
