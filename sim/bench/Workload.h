// The job that the benchmark measures, and the floor that its time is held against.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

#include "sim/Programmer.h"

namespace bench {

// What one step of the job has cost.
struct StepCost {
  uint64_t accesses = 0;     // of FPGA registers and block RAM
  uint64_t allocations = 0;  // from the module heap and host memory
};

struct JobCost {
  StepCost blank_check;
  StepCost program;
  StepCost verify;
  sim::MemoryUse peak;
};

// Erase, blank check, program and verify of random blocks on four sockets of this build's device, with
// Skip Bad Blocks. All of its operations throw std::runtime_error when they do not succeed.
class Workload {
 public:
  static constexpr uint32_t kBlocks = 1000;

  // Writes the image to a temporary file.
  Workload();

  uint32_t pages() const { return kBlocks * m_device.pages_per_block; }

  // The whole job, from reading the image to unloading the module.
  JobCost RunJob(sim::FpgaKind fpga) const;
  // The least that any simulation has to do: read the image, then fill, compare, copy and compare as much
  // plain memory as the job covers on four devices.
  void RunFloor() const;

 private:
  size_t ImageBytes() const { return size_t{kBlocks} * m_device.BlockBytes(); }
  void ReadImage(Bytes memory) const;
  sim::Job MakeJob(sim::FpgaKind fpga) const;

  sim::Device m_device = sim::ThisDevice();
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> m_image_file;
};

}  // namespace bench
