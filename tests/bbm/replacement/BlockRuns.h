#pragma once

#include <cstdint>
#include <numeric>
#include <vector>

// `count` block numbers in a row.
inline std::vector<uint32_t> RunOf(uint32_t first, uint32_t count) {
  std::vector<uint32_t> blocks(count);
  std::iota(blocks.begin(), blocks.end(), first);
  return blocks;
}
