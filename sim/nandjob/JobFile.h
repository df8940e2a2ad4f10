// Reads a job file, and the image and device files that it names.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>

#include "sim/Job.h"

namespace nandjob {

// Why a job cannot be run. The text names the file, the key and what is wrong.
struct Refusal : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct JobFile {
  sim::Job job;
  std::map<uint32_t, std::filesystem::path> save;  // by socket
  std::optional<std::filesystem::path> read_to;    // only when the job has a read step
};

// Checks everything that can be checked before the job runs, and writes nothing. Throws Refusal.
JobFile ReadJobFile(const std::filesystem::path& path);

}  // namespace nandjob
