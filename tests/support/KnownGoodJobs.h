// The table of jobs that are known to pass: at least one for every entry of the registry. Each row runs
// as a test of its own on both kinds of FPGA, and is where the sweep starts from. A test file adds its
// rows with one object:
//
//   const KnownGoodJobs kJobs({
//       {.id = 0x01},
//       {.id = 0x03,
//        .device = LargePage8(64, 4),
//        .settings = {{"RBA area: Start block", 56}, {"RBA area: Number of blocks", 8}},
//        .prepare = [](Rig& rig) { rig.ImageBlocks(56); }},
//   });
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/Rig.h"

struct KnownGoodJob {
  uint32_t id = 0;
  // Only for an entry that an earlier one with the same ID shadows; see Rig::Scheme.
  BadBlockMgr::QueryFunction query = nullptr;
  sim::Device device = SmallPage8(32, 4);
  sim::Settings settings = {};
  BadBlocksBySocket bad = {{1, {3, 17}}, {3, {5, 6, 20}}, {4, {9}}};
  std::vector<BlockRange> select = {};  // none: all blocks
  // Whatever else the job needs; it comes last.
  std::function<void(Rig&)> prepare = {};

  // The job, not yet run.
  Rig MakeRig() const;
};

class KnownGoodJobs {
 public:
  explicit KnownGoodJobs(std::initializer_list<KnownGoodJob> rows);

  // In the order of their IDs. Complete once main has begun.
  static const std::vector<KnownGoodJob>& All() { return Rows(); }
  // "Id2C" for the first row with that ID, then "Id2C_2" and so on.
  static std::string NameOf(size_t row);

 private:
  static std::vector<KnownGoodJob>& Rows();
};
