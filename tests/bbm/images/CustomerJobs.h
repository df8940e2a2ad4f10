// What the tests of the single-customer layouts share: tables of changes to a job that passes.
#pragma once

#include <initializer_list>
#include <vector>

#include "tests/support/KnownGoodJobs.h"

namespace customer_jobs {

// Settings with which a job raises ERR_GENERAL.
struct BadSettings {
  sim::Settings settings;
  const char* message;
};

inline void ExpectRefused(const KnownGoodJob& job, std::initializer_list<BadSettings> cases) {
  for (const auto& [settings, message] : cases) {
    EXPECT_TRUE(job.MakeRig().Set(settings).Raises(ERR_GENERAL, message)) << settings.begin()->first;
  }
}

// Bad blocks with which socket 2 fails at power-up, while the others pass.
struct BadDevice {
  std::vector<uint32_t> bad_blocks;
  const char* logged;
};

inline void ExpectSocket2Fails(const KnownGoodJob& job, std::initializer_list<BadDevice> cases) {
  for (const auto& [bad_blocks, logged] : cases) {
    Rig rig = job.MakeRig();
    EXPECT_TRUE(rig.Bad(2, bad_blocks).FailsOnly({2})) << logged;
    EXPECT_TRUE(rig.Fails(2, AlgorithmTypes::READ));
    EXPECT_TRUE(rig.Logged(logged));
  }
}

inline KnownGoodJob OnDevice(KnownGoodJob job, const sim::Device& device) {
  job.device = device;
  return job;
}

inline Rig::Result RefusesPages(const KnownGoodJob& job, const sim::Device& device) {
  return OnDevice(job, device).MakeRig().Raises(ERR_CONFIG, "page layout does not suit");
}

}  // namespace customer_jobs
