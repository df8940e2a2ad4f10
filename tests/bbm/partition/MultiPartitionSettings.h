// The settings of the multiple-partition schemes, from a list of partitions.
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

}  // namespace multi_partition
