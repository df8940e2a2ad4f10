// The cases of the sweep: a known-good job with one thing changed.
#pragma once

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tests/support/KnownGoodJobs.h"

namespace sweep {

// Gives the same numbers for the same seed and name, whatever other cases there are.
class Random {
 public:
  Random(uint32_t seed, const std::string& name);

  uint32_t Next() { return static_cast<uint32_t>(m_engine()); }
  uint32_t Below(size_t end) { return static_cast<uint32_t>(Next() % end); }
  // At most `count` of the items, each once.
  template <class T>
  std::vector<T> Sample(std::vector<T> items, size_t count) {
    if (items.size() <= count) return items;
    for (size_t i = 0; i < count; ++i) std::swap(items[i], items[i + Below(items.size() - i)]);
    items.resize(count);
    return items;
  }

 private:
  std::mt19937 m_engine;
};

struct Variation {
  std::string name;  // "setting Spare area = 0x1"; the first word is its kind
  std::function<void(Rig&, Random&)> apply;
  // Several times the time of the others: the slice leaves it out, and the watchdog gives it more time.
  bool is_long = false;
};

// The row's job as it stands.
Variation Unchanged();

// All cases of a row, Unchanged first. Runs the row's job, to learn which settings it asks for, which
// blocks it writes and how often it takes host memory.
std::vector<Variation> VariationsOf(const KnownGoodJob& row, Random random);

}  // namespace sweep
