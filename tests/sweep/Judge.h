// What must hold of every case of the sweep, however hostile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/sweep/Variations.h"

namespace sweep {

enum class Ending { kPass, kFailedSocket, kRaise };

struct Verdict {
  Ending ending = Ending::kPass;
  std::vector<std::string> faults;  // a line for each; none in a sound case
};

// Runs one case of a row of KnownGoodJobs. With `tell`, prints the job before and its log after.
Verdict Judge(size_t row, const Variation& variation, uint32_t seed, bool tell);

}  // namespace sweep
