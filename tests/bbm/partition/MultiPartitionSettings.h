// For the tests of the multiple-partition schemes: their settings, from a list of partitions.
#pragma once

#include <string>
#include <vector>

#include "tests/support/Rig.h"

namespace multi_partition {

inline constexpr uint32_t kUnused = 0xFFFFFFFF;

struct Range {
  uint32_t start = kUnused;
  uint32_t end = kUnused;
  uint32_t length = 0;
};

inline sim::Settings Numbered(const std::string& family, uint32_t number, const std::vector<Range>& ranges,
                              sim::Settings settings = {}) {
  for (const Range& range : ranges) {
    const std::string name = family + " Partition " + std::to_string(number++);
    settings[name + " Start"] = range.start;
    settings[name + " End"] = range.end;
    settings[name + " Length"] = range.length;
  }
  return settings;
}

// All sixteen partitions; those that are not given are unused.
inline sim::Settings Sixteen(std::vector<Range> ranges, const std::string& family = "QMP") {
  ranges.resize(16);
  return Numbered(family, 1, ranges);
}

// The scheme of a started job without StdNand, for 512 + 16 bytes a page and a size that need not be the
// host's.
inline PoolPtr<BadBlockMgr> InitializedScheme(uint32_t blocks, uint32_t pages) {
  BadBlockMgr::BB_SCHEME_PARAMS params = {};
  params.dev_blocks = params.image_blocks = blocks;
  params.pages_per_block = pages;
  params.page_size = 512;
  params.spare_size = 16;
  params.dev_width = 8;
  params.prog_api_p = &Host();
  PoolPtr<BadBlockMgr> scheme(BadBlockMgr::Construct(&params, nullptr));
  scheme->Initialize();
  return scheme;
}

}  // namespace multi_partition
