// Jobs for schemes whose fixed layouts need thousands of blocks, of which a test uses only a few.
#pragma once

#include <string>
#include <vector>

#include "tests/support/KnownGoodJobs.h"

// Leaves data in these blocks only, and selects no others.
inline Rig& UseOnly(Rig& rig, const std::vector<BlockRange>& ranges) {
  rig.SelectOnly(ranges).BlankImage();
  for (const BlockRange& range : ranges) rig.FillImageBlocks(range);
  return rig;
}

// The same as the last step of a known-good job.
inline auto UsingOnly(std::vector<BlockRange> ranges) {
  return [=](Rig& rig) { UseOnly(rig, ranges); };
}

// The blocks of the device that the job has left out of a selection, as in "11-13 20-20".
inline std::string Deselected(Rig& rig, BLOCK_LIST_E list = BLOCK_LIST_PROGRAM) {
  const uint32_t blocks = rig.Run().job().device.blocks;
  std::string runs;
  for (uint32_t block = 0; block < blocks; ++block) {
    if (rig.Selected(block, list)) continue;
    const uint32_t first = block;
    while (block + 1 < blocks && !rig.Selected(block + 1, list)) ++block;
    runs += sim::Print("%s%u-%u", runs.empty() ? "" : " ", first, block);
  }
  return runs;
}

// A job that a raise ends, at the latest when it programs.
struct Refusal {
  uint32_t id;
  sim::Device device;
  HOST_ERROR_E code;
  const char* text;
  sim::Settings settings = {};
  BadBlocksBySocket bad = {};
  std::vector<BlockRange> use = {{0, 0}};
};

inline void ExpectRefusals(const std::vector<Refusal>& refusals) {
  for (const Refusal& refusal : refusals) {
    Rig rig(refusal.id, refusal.device);
    UseOnly(rig, refusal.use).Set(refusal.settings).Bad(refusal.bad).Steps({Step::kProgram});
    EXPECT_TRUE(rig.Raises(refusal.code, refusal.text)) << "scheme " << std::hex << refusal.id;
  }
}
