// The self-tests of the accelerated FPGA's registers and memories.
#include <cstdlib>
#include <iterator>

#include "algorithm/NANDAPI.h"
#include "include/Host.h"
#include "include/Memory.h"

using platform::Register16;
using platform::Register32;

namespace {

// Writes patterns into the FPGA's 16-bit registers and then into its block RAMs, reads them back,
// and raises ERR_CHECK_FAILED with a code for the place that failed. The register test puts the
// old register values back and goes on to the RAM test only if it found no mismatch. The RAM test
// runs a counting part and then a pattern part, stops at the first mismatch, and zeroes the
// memories before it raises, so their former contents are lost either way.
constexpr uint32_t kPasses = 1000;
constexpr uint32_t kSlotWords = 2 * fpga::kAddressSlotWords;

enum BlockRamFault : uint32_t {
  kNoFault = 0,
  kCountingRam0 = 1,
  kCountingRam2 = 2,
  kPatternRam0 = 50,
  kPatternSlots = 51,
  kPatternRam2 = 52,
};

// Moves on with every pass, and from one test to the next.
uint16_t g_register_patterns[] = {0x1234, 0x0000, 0xFFFF, 0x5555, 0xAA55, 0x55AA,
                                  0x00FF, 0xFF00, 0xABCD, 0xDEAD, 0xBEEF};

constexpr uint32_t kMemoryPatterns[] = {0x12345678, 0x00000000, 0xFFFFFFFF, 0x55555555,
                                        0xAAAAAAAA, 0x55AA55AA, 0x00FF00FF, 0xFF00FF00};

// Fills the whole range before Holds reads any of it, so two addresses that reach the same cell
// show up where their values differ. With `words` 0 both do nothing, which is how block RAM 2 is
// left out when there is none.
void Store(Register32 memory, uint32_t words, auto value_of) {
  for (uint32_t k = 0; k < words; ++k) memory[k].Write(value_of(k));
}

bool Holds(Register32 memory, uint32_t words, auto value_of) {
  for (uint32_t k = 0; k < words; ++k) {
    if (memory[k].Read() != value_of(k)) return false;
  }
  return true;
}

}  // namespace

void NANDHardwareAPI::FPGARegisterTest() {
  dbgprintf("FPGARegisterTest\n");
  // A register's error code is its place in this list, from 1.
  const Register16 tested[] = {m_compare_data, m_dut_data[0],     m_dut_data[1], m_dut_data[2],
                               m_dut_data[3],  m_dut_data_select, m_legacy_setup};
  constexpr size_t kCount = std::size(tested);
  constexpr size_t kWindows = 4;

  uint16_t saved[kCount];
  for (size_t i = 0; i < kCount; ++i) saved[i] = tested[i].Read();

  size_t code = 0;
  for (uint32_t pass = 0; pass < kPasses; ++pass) {
    for (size_t window = 0; window < kWindows; ++window) {
      // Each window shifts the patterns by one register. The last one takes entries 3 to 9, so all
      // four fit into the 11 patterns.
      const auto patterns = std::span(g_register_patterns).subspan(window, kCount);
      for (size_t i = 0; i < kCount; ++i) tested[i].Write(patterns[i]);
      for (size_t i = 0; i < kCount; ++i) {
        // Only the low byte of m_legacy_setup is compared. It is recognised by being last in the
        // list, so it has to stay there.
        const uint16_t implemented = i + 1 == kCount ? 0x00FF : 0xFFFF;
        // The loops run on after a mismatch, so the code names the last one seen.
        if (((tested[i].Read() ^ patterns[i]) & implemented) != 0) code = i + 1;
      }
    }
    for (uint16_t& pattern : g_register_patterns) ++pattern;
  }

  // Raise does not return, so the registers are restored first.
  for (size_t i = 0; i < kCount; ++i) tested[i].Write(saved[i]);
  if (code != 0) Raise(ERR_CHECK_FAILED, Format("FPGARegisterTest failed - code %zu", code));
  FPGATest_BRAM();
}

void NANDHardwareAPI::FPGATest_BRAM() {
  dbgprintf("FPGATest_BRAM\n");
  HostArray<uint32_t> words;
  words.Take(2 * fpga::kBlockRamWords);
  for (uint32_t k = 0; k < words.size(); ++k) words[k] = kMemoryPatterns[k % std::size(kMemoryPatterns)];

  uint32_t code = TestBlockRamCounting();
  if (code == kNoFault) code = TestBlockRamPatterns(words);

  const auto zero = [](uint32_t) { return 0u; };
  Store(At(fpga::kBlockRam0), fpga::kBlockRamWords, zero);
  Store(At(fpga::kAddressSlots), kSlotWords, zero);
  if (HasBlockRam2()) Store(At(fpga::kBlockRam2), fpga::kBlockRamWords, zero);
  if (code != kNoFault) Raise(ERR_CHECK_FAILED, Format("FPGATest_BRAM failed - code %d", code));
}

uint32_t NANDHardwareAPI::TestBlockRamCounting() {
  const uint32_t ram2_words = HasBlockRam2() ? fpga::kBlockRamWords : 0;
  for (uint32_t pass = 0; pass < kPasses; ++pass) {
    // In pass 3, word 5 is 15 in block RAM 0 and 20 in block RAM 2, so data that lands in the
    // wrong RAM is noticed. Overflowing products wrap alike in Store and Holds.
    const auto first = [pass](uint32_t k) { return k * pass; };
    const auto second = [pass](uint32_t k) { return k * (pass + 1); };
    Store(At(fpga::kBlockRam0), fpga::kBlockRamWords, first);
    Store(At(fpga::kBlockRam2), ram2_words, second);
    if (!Holds(At(fpga::kBlockRam0), fpga::kBlockRamWords, first)) return kCountingRam0;
    if (!Holds(At(fpga::kBlockRam2), ram2_words, second)) return kCountingRam2;
  }
  return kNoFault;
}

uint32_t NANDHardwareAPI::TestBlockRamPatterns(std::span<uint32_t> words) {
  const uint32_t ram2_words = HasBlockRam2() ? fpga::kBlockRamWords : 0;
  const auto first = [data = words.data()](uint32_t k) { return data[k]; };
  // The buffer must hold twice kBlockRamWords, the upper half being for block RAM 2. Both lambdas
  // read it in place and so see the step added after each pass.
  const auto second = [data = &words[fpga::kBlockRamWords]](uint32_t k) { return data[k]; };
  for (uint32_t pass = 0; pass < kPasses; ++pass) {
    Store(At(fpga::kBlockRam0), fpga::kBlockRamWords, first);
    Store(At(fpga::kAddressSlots), kSlotWords, first);
    Store(At(fpga::kBlockRam2), ram2_words, second);
    if (!Holds(At(fpga::kBlockRam0), fpga::kBlockRamWords, first)) return kPatternRam0;
    if (!Holds(At(fpga::kAddressSlots), kSlotWords, first)) return kPatternSlots;
    if (!Holds(At(fpga::kBlockRam2), ram2_words, second)) return kPatternRam2;
    const uint32_t step = std::rand();
    for (uint32_t& word : words) word += step;
  }
  return kNoFault;
}
