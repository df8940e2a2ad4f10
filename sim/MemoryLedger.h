#pragma once

#include <cstddef>
#include <cstdint>
#include <map>

namespace sim {

// A memory of limited size. Each block is a malloc of its exact size, filled with junk, so that the
// sanitizers see an overrun and no test passes on a byte that nobody wrote.
class MemoryLedger {
 public:
  // Every block is charged its size, rounded up to 8, and `overhead` bytes.
  MemoryLedger(size_t capacity, size_t overhead) : m_capacity(capacity), m_overhead(overhead) {}

  // Null when it does not fit.
  void* Take(size_t bytes);
  // Frees a block; false, and nothing is done, when it is not one of this memory's.
  bool GiveBack(void* block);

  size_t in_use() const { return m_in_use; }
  size_t peak() const { return m_peak; }
  // How often Take has given a block.
  uint64_t blocks_taken() const { return m_blocks_taken; }

 private:
  size_t m_capacity;
  size_t m_overhead;
  size_t m_in_use = 0;
  size_t m_peak = 0;
  uint64_t m_blocks_taken = 0;
  std::map<void*, size_t> m_charges;
};

}  // namespace sim
