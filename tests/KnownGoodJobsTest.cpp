/*
 * Runs each job of the known-good table on both FPGA kinds and compares what the devices hold,
 * then reads the result back. Two further tests tie the table to the scheme registry, and check
 * the error raised when no image arrives.
 */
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
  // Passing alone does not show that the two FPGAs programmed the same data.
  EXPECT_TRUE(accelerated.HoldsSameAs(standard));

  // A job that selects nothing would pass too.
  const sim::Job& job = standard.Run().job();
  if (std::ranges::count(job.steps, Step::kProgram) == 0) return;
  for (const auto& entry : job.sockets) EXPECT_FALSE(standard.Chip(entry.first).history().programmed.empty());
}

// The socket with the most bad blocks reads back, on either FPGA, what the job has left in it.
TEST_P(KnownGood, ReadsBackWhatItProgrammed) {
  const KnownGoodJob& row = KnownGoodJobs::All()[GetParam()];
  Rig job = row.MakeRig();
  if (!job.Programs()) return;
  ASSERT_TRUE(job.Passes());
  const uint32_t socket = job.SocketWithMostBadBlocks();
  // Each round starts from a fresh rig made from the finished job, so the first reading cannot
  // affect the second.
  for (const sim::FpgaKind kind : {kStandardFpga, kAcceleratedFpga}) {
    Rig read = job.ReadingOf(socket);
    EXPECT_TRUE(read.Fpga(kind).Passes()) << "socket " << socket;
  }
}

// The parameter is an index into the table, and Range leaves out its end, so the last test uses
// row size - 1.
INSTANTIATE_TEST_SUITE_P(Jobs, KnownGood, testing::Range<size_t>(0, KnownGoodJobs::All().size()),
                         [](const auto& row) { return KnownGoodJobs::NameOf(row.param); });

TEST(KnownGoodTable, HasARowForEveryRegistryEntry) {
  Rig rig(0x01, SmallPage8(32, 4));
  rig.Start();
  // A scheme added to the registry needs this count raised as well as a row in the table.
  EXPECT_EQ(BadBlockMgr::BBSchemes().size(), 153u);
  for (const BadBlockMgr::QueryFunction entry : BadBlockMgr::BBSchemes()) {
    const auto runs_entry = [&](const KnownGoodJob& row) {
      BadBlockMgr::QueryFunction query = row.query;
      // A row without a query function of its own is looked up in the registry by its id.
      if (query == nullptr) BadBlockMgr::GetBBSchemeCallBack(row.id, &query);
      return query == entry;
    };
    SchemeInfo scheme = {};
    ASSERT_TRUE(scheme.ReadFrom(entry));
    EXPECT_TRUE(std::ranges::any_of(KnownGoodJobs::All(), runs_entry)) << scheme.file_name;
  }
}

TEST(KnownGoodTable, SchemesThatFetchImagePagesRaiseWhenTheHostDeliversNone) {
  for (const auto& [id, code] : {std::pair{0x10u, ERR_GENERAL}, {0x9Eu, ERR_CONFIG}}) {
    // The result of find is used without a test, so both ids must keep a row in the table.
    Rig rig = std::ranges::find(KnownGoodJobs::All(), id, &KnownGoodJob::id)->MakeRig();
    rig.job().withhold_image = true;
    EXPECT_TRUE(rig.Raises(code)) << id;
  }
}

}  // namespace
