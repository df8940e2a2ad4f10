/*
 * Hands out malloc blocks against a fixed budget and remembers what each was charged, so that
 * giving one back restores exactly that amount.
 */
#include "sim/MemoryLedger.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace sim {
namespace {

constexpr uint8_t kJunk = 0xA7;
constexpr size_t kGranule = 8;

}  // namespace

void* MemoryLedger::Take(size_t bytes) {
  // Comes before the rounding, which a huge size could wrap round.
  if (bytes > m_capacity) return nullptr;
  // With an overhead of 8, 13 bytes are charged 16 + 8 = 24.
  const size_t charge = (bytes + kGranule - 1) / kGranule * kGranule + m_overhead;
  if (charge > m_capacity - m_in_use) return nullptr;
  void* const block = std::malloc(bytes);
  if (block == nullptr) return nullptr;
  std::memset(block, kJunk, bytes);
  m_charges[block] = charge;
  ++m_blocks_taken;
  m_in_use += charge;
  m_peak = std::max(m_peak, m_in_use);
  return block;
}

bool MemoryLedger::GiveBack(void* block) {
  const auto entry = m_charges.extract(block);
  if (entry.empty()) return false;
  m_in_use -= entry.mapped();
  std::free(block);
  return true;
}

}  // namespace sim
