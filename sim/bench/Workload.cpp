#include "sim/bench/Workload.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <stdexcept>
#include <vector>

#include "bbm/BadBlockMgr.h"

namespace bench {
namespace {

using sim::Step;

constexpr uint32_t kSkipBadBlocks = 0x01;

void Require(bool holds, const char* failure) {
  if (!holds) throw std::runtime_error(failure);
}

StepCost CostSoFar(sim::Programmer& programmer) {
  return {programmer.controller().fpga_accesses(),
          programmer.controller().heap().blocks_taken() + programmer.host().memory().blocks_taken()};
}

StepCost CostOf(Step step, sim::Programmer& programmer) {
  const StepCost before = CostSoFar(programmer);
  Require(programmer.Do(step), "a step of the job failed");
  const StepCost after = CostSoFar(programmer);
  return {after.accesses - before.accesses, after.allocations - before.allocations};
}

}  // namespace

// The spare areas stay erased, so that no page seems to carry a bad-block mark.
Workload::Workload() : m_image_file(std::tmpfile(), std::fclose) {
  Require(m_image_file != nullptr, "cannot create the image file");
  std::mt19937 random;
  std::vector<uint8_t> page(m_device.PageBytes(), kErased);
  for (uint32_t n = 0; n < pages(); ++n) {
    std::generate_n(page.begin(), m_device.MainBytes(), std::ref(random));
    Require(std::fwrite(page.data(), page.size(), 1, m_image_file.get()) == 1, "cannot write the image file");
  }
  Require(std::fflush(m_image_file.get()) == 0, "cannot write the image file");
}

void Workload::ReadImage(Bytes memory) const {
  const ssize_t delivered = pread(fileno(m_image_file.get()), memory.data(), memory.size(), 0);
  Require(delivered == static_cast<ssize_t>(ImageBytes()), "cannot read the image file");
}

sim::Job Workload::MakeJob(sim::FpgaKind fpga) const {
  return {.device = m_device,
          .sockets = {{1, {.bad_blocks = {3, 17}}},
                      {2, {}},
                      {3, {.bad_blocks = {5, 6, 7, 512}}},
                      {4, {.bad_blocks = {1, 999}}}},
          .settings = {{BadBlockMgr::m_spec_func_BB_type, kSkipBadBlocks}},
          .image = {ImageBytes(), {[this](const sim::Job&, Bytes file) { ReadImage(file); }}},
          .deselect = {{kBlocks, m_device.blocks - 1}},
          .fpga = fpga};
}

JobCost Workload::RunJob(sim::FpgaKind fpga) const {
  sim::Programmer programmer(MakeJob(fpga));
  Require(programmer.Initialize() && programmer.PowerUp() && programmer.Do(Step::kErase),
          "the job did not start");
  JobCost cost;
  cost.blank_check = CostOf(Step::kBlankCheck, programmer);
  cost.program = CostOf(Step::kProgram, programmer);
  cost.verify = CostOf(Step::kVerify, programmer);
  programmer.PowerDown();
  programmer.Unload();
  cost.peak = programmer.PeakMemory();

  Require(programmer.Passed() && programmer.journal().complaints.empty(), "the job did not pass");
  for (const Dut dut : kAllDuts) {
    Require(programmer.chip(SocketOf(dut)).history().programmed.size() == pages(), "the job left pages out");
  }
  return cost;
}

void Workload::RunFloor() const {
  const size_t size = ImageBytes();
  const auto allocate = [size] { return std::make_unique_for_overwrite<uint8_t[]>(size); };
  const auto image = allocate();
  ReadImage({image.get(), size});

  // The barrier keeps the compiler from working out what a compare will find.
  const auto compare = [](const uint8_t* found, const uint8_t* expected, size_t bytes) {
    asm volatile("" : : "r"(found) : "memory");
    Require(std::memcmp(found, expected, bytes) == 0, "the floor's memory differs");
  };
  const std::vector<uint8_t> erased(m_device.PageBytes(), kErased);
  const auto devices = ForEachDut([&](Dut) { return allocate(); });
  for (const auto& device : devices) std::memset(device.get(), kErased, size);
  for (const auto& device : devices) {
    for (size_t at = 0; at < size; at += erased.size()) compare(&device[at], erased.data(), erased.size());
  }
  for (const auto& device : devices) std::memcpy(device.get(), image.get(), size);
  for (const auto& device : devices) compare(device.get(), image.get(), size);
}

}  // namespace bench
