// Runs cases in child processes, so that one that crashes or hangs is one failure and the others still run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/sweep/Judge.h"

namespace sweep {

// Of the cases of a row, every `stride`-th from `first` on.
struct Share {
  size_t row = 0;
  size_t first = 0;
  size_t stride = 1;
};

struct Result {
  size_t row = 0;
  std::string variation;
  Verdict verdict;
};

// Gives the cases of a row. It runs jobs, and so is called in the children only.
using Plan = std::function<std::vector<Variation>(size_t row)>;

std::vector<Result> RunInWorkers(std::vector<Share> shares, const Plan& plan, uint32_t seed, size_t workers);

// From now on, the process aborts when it takes longer than any sound case does.
void StartWatchdog(bool is_long = false);

}  // namespace sweep
