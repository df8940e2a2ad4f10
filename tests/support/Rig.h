// The rig that runs whole jobs for tests. A test reads like a job:
//
//   Rig rig(0x01, SmallPage8(/*blocks=*/64, /*pages=*/32));
//   rig.Set("BB: max allowed", 2).Bad(1, {3, 17});
//   ASSERT_TRUE(rig.Passes());
//   EXPECT_TRUE(rig.HoldsImage(/*socket=*/1, /*physical=*/4, /*logical=*/3));
//   EXPECT_EQ(rig.Bytes(1, /*block=*/63, /*page=*/0, /*offset=*/0, /*size=*/4), Hex("03 00 11 00"));
//
// The first question runs the job. Changing the job after that starts afresh: the next question runs it
// again, on new devices. Sockets are numbered 1 to 4; socket s is the module's DUT 4 - s.
//
// Unless told otherwise a job has four faultless devices, the standard FPGA (which has no self-tests to
// wait for), byte swap on, chunks of 64 blocks, the generated image, and the steps erase, blank check,
// program and verify. Every run fails the test by itself when a chip, the FPGA or the host complains, the
// supplies stay on, or anything is left of pool, heap or host memory.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bbm/Scheme.h"
#include "sim/Programmer.h"
#include "tests/support/Data.h"

using sim::BlockRange;
using sim::kAcceleratedFpga;
using sim::kStandardFpga;
using sim::Step;

// ---- Devices. Keep them as small as the scheme allows: a job's time goes with the pages it selects ----

// 1024 blocks of 64 pages, 1024 + 32 words of 16 bits, at most 20 bad. Use it with SelectOnly.
using sim::ThisDevice;

// Any other shape. Set image_blocks, dies, otp or adjust (sim/Device.h) on the result for more.
inline sim::Device Nand(uint32_t blocks, uint32_t pages, uint32_t main_words, uint32_t spare_words,
                        uint32_t width, uint32_t max_bad = 4) {
  return {{blocks, pages, main_words, spare_words, width}, max_bad};
}

// 512 + 16 bytes a page.
inline sim::Device SmallPage8(uint32_t blocks, uint32_t pages, uint32_t max_bad = 4) {
  return Nand(blocks, pages, 512, 16, 8, max_bad);
}
inline sim::Device SmallPage16(uint32_t blocks, uint32_t pages, uint32_t max_bad = 4) {
  return Nand(blocks, pages, 256, 8, 16, max_bad);
}

// 2048 + 64 bytes a page.
inline sim::Device LargePage8(uint32_t blocks, uint32_t pages, uint32_t max_bad = 4) {
  return Nand(blocks, pages, 2048, 64, 8, max_bad);
}
inline sim::Device LargePage16(uint32_t blocks, uint32_t pages, uint32_t max_bad = 4) {
  return Nand(blocks, pages, 1024, 32, 16, max_bad);
}

// The bad blocks of each socket, as in {{1, {3, 17}}, {4, {5}}}.
using BadBlocksBySocket = std::map<uint32_t, std::vector<uint32_t>>;

// `count` block numbers in a row, and `then` some more: RunOf(4, 3, {9}) is {4, 5, 6, 9}.
std::vector<uint32_t> RunOf(uint32_t first, uint32_t count, const std::vector<uint32_t>& then = {});

class Rig {
 public:
  using Result = testing::AssertionResult;

  // A job with the first registered scheme that has this ID.
  Rig(uint32_t scheme_id, sim::Device device);
  // A job that has been put together elsewhere, as it stands.
  explicit Rig(sim::Job job) : m_job(std::move(job)) {}
  Rig(Rig&&) = default;
  ~Rig() { Finish(); }

  // ======== The job ========

  // Makes this entry the only one in the registry, and selects its ID. For a scheme that an earlier one
  // with the same ID shadows (declare it with BB_SCHEME_QUERY), or one that the test itself defines.
  Rig& Scheme(BadBlockMgr::QueryFunction query);

  Rig& Set(const std::string& name, uint32_t value) { return Set({{name, value}}); }
  Rig& SetText(const std::string& name, const std::string& text) { return Set({{name, text}}); }
  Rig& Set(const sim::Settings& settings);
  Rig& Unset(const std::string& name);

  // Inclusive ranges of logical blocks in the program selection, which verify and blank check use too.
  // SelectOnly replaces the selection; block numbers beyond the device stay selected.
  Rig& SelectOnly(std::vector<BlockRange> ranges);
  Rig& Deselect(const std::vector<BlockRange>& ranges);

  Rig& Steps(std::vector<Step> steps);
  // Adds the step "read" for a socket; see ReadBack.
  Rig& ThenRead(uint32_t socket);
  Rig& Fpga(sim::FpgaKind kind);
  Rig& ByteSwap(bool on);
  Rig& ChunkBlocks(uint32_t blocks);
  Rig& StopOnFailure();
  // Lets Passes and FailsOnly accept data in a bad block, or a page that is written twice.
  Rig& AllowDataInBadBlocks();
  Rig& AllowRewrites();
  // For all else that sim/Job.h offers.
  sim::Job& job();

  // ---- The devices ----

  // Factory-marked blocks: every spare byte is 0x00.
  Rig& Bad(uint32_t socket, std::vector<uint32_t> blocks);
  Rig& Bad(const BadBlocksBySocket& blocks);
  // Leaves the other sockets empty.
  Rig& OnlySockets(const std::vector<uint32_t>& sockets);
  // Bytes that a device holds at the start, such as a special mark. `offset` counts from the page's start.
  Rig& Preset(uint32_t socket, uint32_t block, uint32_t page, uint32_t offset, Data bytes);
  // Puts in the device that another job has left in `its_socket`, with all that it holds.
  Rig& Carry(uint32_t socket, Rig& other, uint32_t its_socket);
  // A job that only reads back what this one has left in `socket`: the same settings and image, that
  // device alone, and the step "read".
  Rig ReadingOf(uint32_t socket);
  // Whether a step programs.
  bool Programs() const;
  // The socket with the most bad blocks; of several, the lowest.
  uint32_t SocketWithMostBadBlocks() const;
  // First runs the same steps on four other devices, on the same Initialize. All questions but those on
  // the log are still about the job's own devices.
  Rig& AfterOtherDevices(const BadBlocksBySocket& blocks);
  // For faults: rig.Socket(2).fail_erase = {40}.
  sim::Socket& Socket(uint32_t socket) { return job().sockets[socket]; }

  // ---- The image ----
  //
  // The generated image fills all image blocks. Each main area starts with its block (u16 BE), its page
  // and 0x5A, and goes on with noise of its own; the spare areas are erased. In an image above 16 MiB,
  // deselected blocks are erased too, which is what makes a large device cheap. The changes below apply in
  // order, and what lies past the file's end is dropped.

  // The size of the image file. Past its end the image reads 0xFF.
  Rig& ImageBlocks(uint32_t blocks) { return ImageFileBytes(uint64_t{blocks} * m_job.device.BlockBytes()); }
  Rig& ImageFileBytes(uint64_t bytes);
  // `offset` counts from the page's start; the bytes may run on into the following pages.
  Rig& PatchImage(uint32_t block, uint32_t page, uint32_t offset, Data bytes);
  Rig& BlankImagePage(uint32_t block, uint32_t page);
  Rig& BlankImageBlocks(BlockRange blocks);
  // Drops everything so far: the image is all erased.
  Rig& BlankImage();
  // Generates these blocks (again), selected or not.
  Rig& FillImageBlocks(BlockRange blocks);
  // Puts noise into the spare areas of these blocks too, but for pages 0 and 1, which carry the marks.
  Rig& FillImageSpares(BlockRange blocks);

  // A page of the image file, whatever a scheme writes into the host's copy. Does not run the job.
  Data ImagePage(uint32_t block, uint32_t page);

  // ======== The outcome. An answer that does not hold prints the verdicts, the raise and the log ========

  // Every socket passed, with no data in a bad block and no page written twice.
  Result Passes() { return FailsOnly({}); }
  // The job ran to its end, these sockets failed, and the others passed as above. A job in which every
  // socket fails is stopped by the host: ask Fails and Raises about that one.
  Result FailsOnly(const std::vector<uint32_t>& sockets);
  // The socket's first failure was of this kind, and at this place if one is given.
  Result Fails(uint32_t socket, AlgorithmTypes::DEV_OP_E op, std::optional<sim::PageAddress> at = {});
  // A raise with this code ended the job, and its message contains `text`.
  Result Raises(HOST_ERROR_E code, std::string_view text = "");
  // A step ended the job with this result.
  Result EndsWith(OP_RESULT_E result);
  // A line of the event log, or the debug console, contains `text`. Lines are kept without their "\n".
  Result Logged(std::string_view text);
  Result Printed(std::string_view text);
  const std::vector<std::string>& EventLog() { return Run().journal().event_log; }
  // The selection as the job left it.
  bool Selected(uint32_t block, BLOCK_LIST_E list = BLOCK_LIST_PROGRAM) {
    return Run().host().IsSelected(block, list);
  }

  // ---- What the devices hold. Blocks are physical ----

  // `count` blocks from `physical` on hold the image's from `logical` on, spare areas included. (With byte
  // swap off on a 16-bit device: with the bytes of each word exchanged.) Comparing with nothing but erased
  // pages proves nothing, and does not hold.
  Result HoldsImage(uint32_t socket, uint32_t physical, uint32_t logical, uint32_t count = 1);
  // The same for one page.
  Result HoldsImagePage(uint32_t socket, sim::PageAddress physical, sim::PageAddress logical);
  // A block, or its pages from `first_page` on.
  Result IsErased(uint32_t socket, uint32_t block, uint32_t first_page = 0);
  Result IsPageErased(uint32_t socket, uint32_t block, uint32_t page);
  // The block is exactly as the factory marked it.
  Result IsUntouchedBad(uint32_t socket, uint32_t block);
  // Every device of this job holds what the one in the same socket of the other job does.
  Result HoldsSameAs(Rig& other);

  // Bytes as in a device file; with byte swap on, that is as the scheme composed them.
  Data Page(uint32_t socket, uint32_t block, uint32_t page) {
    return Chip(socket).array().Page({block, page});
  }
  Data Bytes(uint32_t socket, uint32_t block, uint32_t page, uint32_t offset, uint32_t size) {
    return Page(socket, block, page).Part(offset, size);
  }
  Data Main(uint32_t socket, uint32_t block, uint32_t page) {
    return Bytes(socket, block, page, 0, m_job.device.MainBytes());
  }
  Data Spare(uint32_t socket, uint32_t block, uint32_t page) {
    return Page(socket, block, page).Part(m_job.device.MainBytes());
  }
  // A page of the image that the step "read" gave.
  Data ReadBack(uint32_t block, uint32_t page);
  // Its history() lists every erase and program.
  const sim::NandChip& Chip(uint32_t socket) { return Run().chip(socket); }

  // ======== The programmer itself ========

  // Runs the job, unless it has been run or started.
  sim::Programmer& Run();
  // Only loads the module, for a test that takes the steps itself or calls module code that needs a host.
  // Questions are then about the state so far. No other rig can run until this one is finished.
  sim::Programmer& Start();
  // Unloads the module and makes the checks of every run. The destructor does it too.
  void Finish();
  // The verdicts, the raise and the log.
  std::string Story();

 private:
  Rig& ChangeImage(sim::Image::Writer writer);
  Result Check(bool holds, const std::string& expectation);
  Result Clean(uint32_t socket);
  Result Holds(uint32_t socket, sim::PageAddress physical, sim::PageAddress logical, uint32_t pages,
               uint32_t bytes_per_page);
  Result PageIs(uint32_t socket, sim::PageAddress at, const Data& expected, const std::string& what);

  sim::Job m_job;
  bool m_allow_data_in_bad_blocks = false;
  bool m_allow_rewrites = false;
  std::unique_ptr<sim::ErasedMemory> m_image;
  std::unique_ptr<sim::Programmer> m_programmer;
  bool m_finished = false;
};
