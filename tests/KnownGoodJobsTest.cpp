#include <algorithm>

#include "tests/support/KnownGoodJobs.h"

namespace {

class KnownGood : public testing::TestWithParam<size_t> {};

TEST_P(KnownGood, PassesAlikeOnBothFpgas) {
  const KnownGoodJob& row = KnownGoodJobs::All()[GetParam()];
  Rig standard = row.MakeRig();
  Rig accelerated = row.MakeRig();
  ASSERT_TRUE(standard.Fpga(kStandardFpga).Passes());
  ASSERT_TRUE(accelerated.Fpga(kAcceleratedFpga).Passes());
  EXPECT_TRUE(accelerated.HoldsSameAs(standard));

  // A job that selects nothing would pass too.
  const sim::Job& job = standard.Run().job();
  if (std::ranges::count(job.steps, Step::kProgram) == 0) return;
  for (const auto& entry : job.sockets) EXPECT_FALSE(standard.Chip(entry.first).history().programmed.empty());
}

INSTANTIATE_TEST_SUITE_P(Jobs, KnownGood, testing::Range<size_t>(0, KnownGoodJobs::All().size()),
                         [](const auto& row) { return KnownGoodJobs::NameOf(row.param); });

}  // namespace
