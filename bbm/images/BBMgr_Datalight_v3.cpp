#include <optional>

#include "bbm/Scheme.h"
#include "bbm/images/FlashFxScheme.h"

namespace {

// FlashFX 3.0 with its own use of the reserve: every bad block in it is recorded, and no good one is given
// up, so replacements may lie above the map blocks.
class BBMgrDatalight_v3 : public FlashFx3Scheme {
 public:
  using FlashFx3Scheme::FlashFx3Scheme;
  ~BBMgrDatalight_v3() override { dbgprintf("BBMgrDatalight_v3: dtor\n"); }

 private:
  bool BlockMapGenerate(Dut dut, FlashFxMap& map) override {
    const bool stop = ReportShortage(dut, ExceedsReserve(dut), ExceedsMap(dut));
    RecordBadReserve(dut, map);
    const std::optional<uint32_t> pair = FindPair(dut);
    if (pair) map.SetCopies(*pair);
    m_BMPBlk[dut] = pair.value_or(m_TopBlock - 1);
    const bool replaced = AssignReplacements(dut, map, pair);

    // A reserve of two blocks is not searched: it holds the copies, though no entry says so.
    const bool homeless = !pair && m_usRBABlkAmount > FlashFxMap::kCopies;
    return ReportShortage(dut, (homeless || !replaced) && !ExceedsReserve(dut),
                          map.Overflowed() && !ExceedsMap(dut)) ||
           stop;
  }

  void RecordBadReserve(Dut dut, FlashFxMap& map) {
    const BadBlockList bad = BadBlocks(dut);
    for (auto entry = bad.rbegin(); entry != bad.rend() && entry->bad_blk >= m_usRBAStartNo; ++entry) {
      map.Set(entry->bad_blk, FlashFxMap::kUnusable);
      Log("RBA area bad blocks - Skt:%X Index:%X", dut, m_TopBlock - entry->bad_blk);
    }
  }

  // The lower of the highest two adjacent good blocks, which is never the reserve's first.
  std::optional<uint32_t> FindPair(Dut dut) {
    for (uint32_t lower = m_TopBlock - 1; lower > m_usRBAStartNo; --lower) {
      if (BadBlocks(dut).CountIn(lower, lower + FlashFxMap::kCopies) == 0) return lower;
    }
    return std::nullopt;
  }

  // False: the reserve ran out, and the socket is to fail.
  bool AssignReplacements(Dut dut, FlashFxMap& map, std::optional<uint32_t> pair) {
    const BadBlockList bad = BadBlocks(dut);
    const auto is_free = [&](uint32_t blk) { return !bad.Contains(blk) && pair != blk && pair != blk - 1; };
    uint32_t next = m_TopBlock;
    for (BB_LIST_ENTRY& entry : bad) {
      if (entry.bad_blk >= m_usRBAStartNo) break;
      while (next >= m_usRBAStartNo && !is_free(next)) --next;
      if (next < m_usRBAStartNo) return false;
      entry.repl_blk = next--;
      map.Set(entry.repl_blk, ReplacementEntry(entry.bad_blk));
    }
    return true;
  }
};

}  // namespace

BB_SCHEME(BBMgr_Datalight_v3, .id = 0x4C, .name = "Datalight FlashFX Pro 3.0",
          .construct = ConstructScheme<BBMgrDatalight_v3>)
