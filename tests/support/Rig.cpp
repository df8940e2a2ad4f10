/*
 * Assembles a simulated programming job, runs it on demand, and answers questions about what
 * happened and what the chips hold. Setters that alter the job go through job(), which finishes
 * and drops an earlier run together with the cached image. Questions go through Run(), which
 * starts a sim::Programmer only if there is none, so several questions share one run. Finish()
 * unloads that programmer and turns complaints and leftovers into test failures, once per run.
 * Expected contents come from a private image filled by the job's own writers, not from the host's
 * copy.
 */
#include "tests/support/Rig.h"

#include <algorithm>
#include <numeric>
#include <utility>

using sim::PageAddress;
using sim::Print;

namespace {

constexpr uint64_t kLargeImageBytes = 16 << 20;
constexpr uint32_t kMarkPages = 2;
constexpr size_t kLogLinesShown = 60;
constexpr uint32_t kSockets[] = {1, 2, 3, 4};

// ---- The image ----

// As much of the `size` bytes at `offset` of a page as lies inside the file.
Bytes InFile(const sim::Job& job, Bytes file, PageAddress at, uint64_t offset, uint64_t size) {
  // Computed in 64 bits, as a large device can exceed 4 GiB. With 32 pages of 528 bytes, block 2,
  // page 3 starts at (2 * 32 + 3) * 528 = 35376.
  const uint64_t start =
      (uint64_t{at.block} * job.device.pages_per_block + at.page) * job.device.PageBytes() + offset;
  // A place past the end gives an empty span, and one that straddles the end is cut short, so
  // writers need no bounds checks of their own.
  if (start >= file.size()) return {};
  return file.subspan(static_cast<size_t>(start),
                      static_cast<size_t>(std::min<uint64_t>(size, file.size() - start)));
}

void PutIn(Bytes place, ConstBytes bytes) {
  std::copy_n(bytes.begin(), std::min(place.size(), bytes.size()), place.begin());
}

// The noise depends only on the place and the salt, so the host's image and the rig's own copy
// come out the same. The arithmetic wraps at 32 bits by design, and the top byte is used because
// the low bits of such a generator repeat quickly.
void FillWithNoise(Bytes bytes, PageAddress at, uint32_t salt) {
  uint32_t state = (at.block << 8 | at.page) * 0x9E3779B1 + salt;
  for (uint8_t& byte : bytes) {
    state = state * 1664525 + 1013904223;
    byte = static_cast<uint8_t>(state >> 24);
  }
}

template <class Visit>
void ForEachPage(const sim::Job& job, BlockRange blocks, Visit visit) {
  for (PageAddress at = {blocks.first, 0}; at.block <= blocks.last && at.block < job.device.HostBlocks();
       ++at.block) {
    for (at.page = 0; at.page < job.device.pages_per_block; ++at.page) visit(at);
  }
}

void GenerateBlocks(const sim::Job& job, Bytes file, BlockRange blocks) {
  ForEachPage(job, blocks, [&](PageAddress at) {
    const Bytes main = InFile(job, file, at, 0, job.device.MainBytes());
    const uint8_t label[] = {static_cast<uint8_t>(at.block >> 8), static_cast<uint8_t>(at.block),
                             static_cast<uint8_t>(at.page), 0x5A};
    // Noise goes in first because the label then overwrites its first four bytes: block 3, page 17
    // starts with 00 03 11 5A.
    FillWithNoise(main, at, 0);
    PutIn(main, label);
  });
}

void GenerateImage(const sim::Job& job, Bytes file) {
  for (uint32_t block = 0; block < job.device.HostBlocks(); ++block) {
    if (file.size() <= kLargeImageBytes || !job.Deselects(block)) GenerateBlocks(job, file, {block, block});
  }
}

Data PageOf(const sim::Job& job, ConstBytes image, PageAddress at) {
  const uint32_t size = job.device.PageBytes();
  const uint64_t start = (uint64_t{at.block} * job.device.pages_per_block + at.page) * size;
  // The page is checked by itself because a number that is too high would otherwise quietly land
  // in a later block. A page that is only partly inside the image is refused too.
  if (at.page >= job.device.pages_per_block || start + size > image.size()) {
    throw std::out_of_range(Print("the image has no block %u, page %u", at.block, at.page));
  }
  return image.subspan(static_cast<size_t>(start), size);
}

PageAddress PagesOn(const sim::Geometry& device, PageAddress at, uint32_t pages) {
  // Carries surplus pages into the block number: with 64 pages per block, 5 pages on from block 3,
  // page 62 is page 67, hence block 4, page 3.
  const uint32_t page = at.page + pages;
  return {at.block + page / device.pages_per_block, page % device.pages_per_block};
}

sim::Sockets FourDevices(const BadBlocksBySocket& bad_blocks) {
  sim::Sockets sockets;
  for (const uint32_t socket : kSockets) sockets[socket] = {};
  // All four sockets exist by now, so at() accepts just those numbers, where [] would quietly add
  // another device for a mistyped one.
  for (const auto& [socket, blocks] : bad_blocks) sockets.at(socket).bad_blocks = blocks;
  return sockets;
}

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

}  // namespace

std::vector<uint32_t> RunOf(uint32_t first, uint32_t count, const std::vector<uint32_t>& then) {
  std::vector<uint32_t> blocks(count);
  std::iota(blocks.begin(), blocks.end(), first);
  blocks.insert(blocks.end(), then.begin(), then.end());
  return blocks;
}

// ======== The job ========

Rig::Rig(uint32_t scheme_id, sim::Device device)
    : m_job{.device = std::move(device),
            .sockets = FourDevices({}),
            .settings = {{BadBlockMgr::m_spec_func_BB_type, scheme_id}},
            .image = {.writers = {GenerateImage}},
            .fpga = kStandardFpga} {}

// The gateway for changes. Finish() comes first because it still needs the programmer to report on
// the old run; dropping the programmer then makes the next question run the job again, and
// dropping the image makes ImagePage write it anew. Code that only reads the job must use m_job,
// or it would throw away the run it asks about.
sim::Job& Rig::job() {
  Finish();
  m_programmer.reset();
  m_image.reset();
  return m_job;
}

Rig& Rig::Scheme(BadBlockMgr::QueryFunction query) {
  // The query is read here just to learn the ID to select. The registry itself is changed in
  // after_load, so that is done anew for each run.
  SchemeInfo scheme = {};
  EXPECT_TRUE(scheme.ReadFrom(query));
  job().after_load = [query] {
    BadBlockMgr::ClearBBSchemes();
    BadBlockMgr::AddBBScheme(query);
  };
  return Set(BadBlockMgr::m_spec_func_BB_type, scheme.id);
}

Rig& Rig::Set(const sim::Settings& settings) {
  for (const auto& [name, value] : settings) job().settings[name] = value;
  return *this;
}

Rig& Rig::Unset(const std::string& name) {
  job().settings.erase(name);
  return *this;
}

// Turns the wanted ranges into the gaps between them, since the job stores only what is
// deselected. With 64 blocks, {4, 7} and {10, 12} deselect 0 to 3, 8 to 9 and 13 to 63. An empty
// list deselects the whole device.
Rig& Rig::SelectOnly(std::vector<BlockRange> ranges) {
  job().deselect.clear();
  std::ranges::sort(ranges, {}, &BlockRange::first);
  // A sentinel just past the last block, so that the loop also closes the gap after the last
  // range.
  ranges.push_back({m_job.device.blocks, m_job.device.blocks});
  uint64_t next = 0;
  for (const BlockRange& range : ranges) {
    if (next < range.first) Deselect({{static_cast<uint32_t>(next), range.first - 1}});
    // max() keeps a range nested in an earlier one from moving `next` back, and 64 bits keep last
    // + 1 from wrapping to 0 when a range ends at the highest number.
    next = std::max(next, uint64_t{range.last} + 1);
  }
  return *this;
}

Rig& Rig::Deselect(const std::vector<BlockRange>& ranges) {
  for (const BlockRange& range : ranges) job().deselect.push_back(range);
  return *this;
}

Rig& Rig::Steps(std::vector<Step> steps) {
  job().steps = std::move(steps);
  return *this;
}

Rig& Rig::ThenRead(uint32_t socket) {
  job().steps.push_back(Step::kRead);
  // There is one read socket per job, so with several calls the last one decides for all read
  // steps.
  m_job.read_socket = socket;
  return *this;
}

Rig& Rig::Fpga(sim::FpgaKind kind) {
  job().fpga = kind;
  return *this;
}

Rig& Rig::ByteSwap(bool on) {
  job().byte_swap = on;
  return *this;
}

Rig& Rig::ChunkBlocks(uint32_t blocks) {
  job().chunk_blocks = blocks;
  return *this;
}

Rig& Rig::StopOnFailure() {
  job().stop_on_failure = true;
  return *this;
}

Rig& Rig::AllowDataInBadBlocks() {
  // This does not go through job(): the flag matters only to the check in Clean, so an existing
  // run stays valid and can be asked again.
  m_allow_data_in_bad_blocks = true;
  return *this;
}

Rig& Rig::AllowRewrites() {
  m_allow_rewrites = true;
  return *this;
}

// ---- The devices ----

Rig& Rig::Bad(uint32_t socket, std::vector<uint32_t> blocks) {
  // Socket() creates the entry if it is absent, so this puts a device back into a socket that
  // OnlySockets has emptied. Call OnlySockets after Bad.
  Socket(socket).bad_blocks = std::move(blocks);
  return *this;
}

Rig& Rig::Bad(const BadBlocksBySocket& blocks) {
  for (const auto& [socket, list] : blocks) Bad(socket, list);
  return *this;
}

Rig& Rig::OnlySockets(const std::vector<uint32_t>& sockets) {
  std::erase_if(job().sockets,
                [&](const auto& entry) { return std::ranges::count(sockets, entry.first) == 0; });
  return *this;
}

Rig& Rig::Preset(uint32_t socket, uint32_t block, uint32_t page, uint32_t offset, Data bytes) {
  Socket(socket).presets.push_back({{block, page}, offset, std::move(bytes)});
  return *this;
}

Rig& Rig::Carry(uint32_t socket, Rig& other, uint32_t its_socket) {
  // Runs the other job if need be. The contents are taken before Socket() below, because that call
  // drops this rig's own run, which is the source when `other` is this same rig.
  sim::NandArray contents = other.Chip(its_socket).array();
  if (contents.geometry() != sim::Geometry{m_job.device})
    throw std::invalid_argument("the devices differ in shape");
  // Replaces the whole socket, so bad blocks, presets and faults set for it earlier are gone. Set
  // faults after Carry.
  Socket(socket) = {.contents = std::move(contents)};
  return *this;
}

Rig Rig::ReadingOf(uint32_t socket) {
  // Works on a copy of the job, so this rig keeps its run and its answers. Carry comes last in the
  // chain because it replaces the socket's setup with the device as this job left it.
  Rig reading(m_job);
  reading.m_allow_data_in_bad_blocks = m_allow_data_in_bad_blocks;
  reading.m_allow_rewrites = m_allow_rewrites;
  reading.Steps({}).ThenRead(socket).OnlySockets({socket}).Carry(socket, *this, socket);
  // Otherwise the copy would first run its read step on the other devices too.
  reading.m_job.earlier_sockets.clear();
  return reading;
}

bool Rig::Programs() const {
  return std::ranges::any_of(
      m_job.steps, [](Step step) { return step == Step::kProgram || step == Step::kProgramVerify; });
}

uint32_t Rig::SocketWithMostBadBlocks() const {
  // max_element returns the first of equals, which gives the lowest socket. At least one socket
  // must be left, as the result is dereferenced.
  const auto most = std::ranges::max_element(
      m_job.sockets, {}, [](const auto& entry) { return entry.second.bad_blocks.size(); });
  return most->first;
}

Rig& Rig::AfterOtherDevices(const BadBlocksBySocket& blocks) {
  job().earlier_sockets.push_back(FourDevices(blocks));
  return *this;
}

// ---- The image ----

Rig& Rig::ChangeImage(sim::Image::Writer writer) {
  // Writers are only stored here and run later, in this order, on each image that is made. They
  // must therefore capture by value and take the shape from the job they are given.
  job().image.writers.push_back(std::move(writer));
  return *this;
}

Rig& Rig::ImageFileBytes(uint64_t bytes) {
  job().image.file_bytes = bytes;
  return *this;
}

Rig& Rig::PatchImage(uint32_t block, uint32_t page, uint32_t offset, Data bytes) {
  return ChangeImage([=](const sim::Job& job, ::Bytes file) {
    PutIn(InFile(job, file, {block, page}, offset, bytes.size()), bytes);
  });
}

Rig& Rig::BlankImagePage(uint32_t block, uint32_t page) {
  return PatchImage(block, page, 0, Erased(m_job.device.PageBytes()));
}

Rig& Rig::BlankImageBlocks(BlockRange blocks) {
  return ChangeImage([=](const sim::Job& job, ::Bytes file) {
    // One span covers all the blocks, as they lie back to back in the file; InFile cuts it at the
    // file's end.
    const uint64_t size = (uint64_t{blocks.last} + 1 - blocks.first) * job.device.BlockBytes();
    std::ranges::fill(InFile(job, file, {blocks.first, 0}, 0, size), kErased);
  });
}

Rig& Rig::BlankImage() {
  job().image.writers.clear();
  return *this;
}

Rig& Rig::FillImageBlocks(BlockRange blocks) {
  return ChangeImage([=](const sim::Job& job, ::Bytes file) { GenerateBlocks(job, file, blocks); });
}

Rig& Rig::FillImageSpares(BlockRange blocks) {
  return ChangeImage([=](const sim::Job& job, ::Bytes file) {
    const uint32_t main = job.device.MainBytes();
    ForEachPage(job, blocks, [&](PageAddress at) {
      if (at.page >= kMarkPages)
        FillWithNoise(InFile(job, file, at, main, job.device.PageBytes() - main), at, 0x55555555);
    });
  });
}

Data Rig::ImagePage(uint32_t block, uint32_t page) {
  // Written once and kept until job() drops it, since the comparisons ask for it page by page. The
  // memory starts out erased, so whatever the writers leave alone reads as erased.
  if (m_image == nullptr) {
    m_image =
        std::make_unique<sim::ErasedMemory>(uint64_t{m_job.device.HostBlocks()} * m_job.device.BlockBytes());
    m_job.WriteImage(m_image->bytes());
  }
  return PageOf(m_job, m_image->bytes(), {block, page});
}

// ======== Running ========

sim::Programmer& Rig::Start() {
  // The old module has to be unloaded before the new programmer is built, because the assignment
  // below destroys the old one only afterwards.
  Finish();
  m_programmer = std::make_unique<sim::Programmer>(m_job);
  m_finished = false;
  return *m_programmer;
}

sim::Programmer& Rig::Run() {
  // A programmer from Start() is returned as it is, neither run nor finished, so that a test can
  // ask questions between its own steps.
  if (m_programmer == nullptr) {
    Start().Run();
    // Finishing at once unloads the module, which lets another rig run. The programmer object
    // stays, as it holds the answers.
    Finish();
  }
  return *m_programmer;
}

void Rig::Finish() {
  // Reached from Run, Start, job and the destructor, so the flag lets each run be checked once. A
  // rig that was moved from has no programmer and leaves here.
  if (m_programmer == nullptr || std::exchange(m_finished, true)) return;
  // Unloading comes before the checks because what counts is the power and memory that remain
  // after it.
  m_programmer->Unload();
  std::string faults;
  for (const std::string& complaint : m_programmer->journal().complaints) faults += complaint + '\n';
  if (m_programmer->fpga().powered()) faults += "the supplies were left on\n";
  const auto [pool, heap, host] = m_programmer->leftovers();
  if (pool + heap + host != 0)
    faults += Print("bytes left over: pool %zu, heap %zu, host %zu\n", pool, heap, host);
  // Story() calls Run(), which merely returns the programmer here because one exists. The failure
  // is not fatal, so this also works in the destructor.
  if (!faults.empty()) ADD_FAILURE() << faults << Story();
}

std::string Rig::Story() {
  sim::Programmer& programmer = Run();
  std::string story = programmer.Verdicts();
  if (programmer.raised()) story += programmer.raised()->Describe() + '\n';
  if (programmer.result() != RESULT_PASS) story += Print("a step answered %d\n", programmer.result());
  const std::vector<std::string>& log = EventLog();
  story += "event log:\n";
  // min() keeps the subtraction from wrapping on a short log. Of 75 lines the last 60 are shown,
  // from index 15 on; of 40 lines, all.
  const size_t first = log.size() - std::min(log.size(), kLogLinesShown);
  if (first != 0) story += Print("  (%zu earlier lines)\n", first);
  for (size_t i = first; i < log.size(); ++i) story += "  " + log[i] + '\n';
  return story;
}

// ======== The outcome ========

// The message is there either way, for EXPECT_FALSE.
Rig::Result Rig::Check(bool holds, const std::string& expectation) {
  return Result(holds) << "asked whether " << expectation << '\n' << Story();
}

Rig::Result Rig::Clean(uint32_t socket) {
  const auto fault = [&](const char* what, PageAddress at) {
    return testing::AssertionFailure()
           << Print("socket %u, block %u, page %u: %s\n", socket, at.block, at.page, what) << Story();
  };
  const sim::ChipHistory& history = Chip(socket).history();
  // Reports just the first offence of a kind, and data in a bad block before a rewrite.
  if (!m_allow_data_in_bad_blocks && !history.data_in_bad_blocks.empty()) {
    return fault("data went into a bad block", history.data_in_bad_blocks.front());
  }
  if (!m_allow_rewrites && !history.written_twice.empty()) {
    return fault("written twice without an erase", history.written_twice.front());
  }
  return testing::AssertionSuccess();
}

Rig::Result Rig::FailsOnly(const std::vector<uint32_t>& sockets) {
  sim::Programmer& programmer = Run();
  // A job that was cut short never holds, even if the right sockets had failed by then.
  bool holds = !programmer.cut_short();
  for (const uint32_t socket : kSockets) {
    holds = holds && programmer.host().HasFailed(socket) == (std::ranges::count(sockets, socket) != 0);
    // Only a socket that passed and has a chip is checked for stray writes. Once the expectation
    // is broken the rest is skipped, as Check reports that below.
    if (!holds || !programmer.Passed(socket) || programmer.fpga().Chip(DutOf(socket)) == nullptr) continue;
    if (Result clean = Clean(socket); !clean) return clean;
  }
  if (sockets.empty()) return Check(holds, "every socket passes");
  return Check(holds, "the job ends with only sockets " + testing::PrintToString(sockets) + " failed");
}

Rig::Result Rig::Fails(uint32_t socket, AlgorithmTypes::DEV_OP_E op, std::optional<PageAddress> at) {
  const std::vector<sim::FailureReport> reports = Run().host().ReportsOn(socket);
  // The order matters: reports[0] may be read only once HasFailed has said that the socket failed.
  const bool holds = Run().host().HasFailed(socket) && reports[0].op == op &&
                     (!at || *at == PageAddress{reports[0].block, reports[0].page});
  const std::string place = at ? Print(" at block %u, page %u", at->block, at->page) : "";
  return Check(holds, Print("socket %u first fails in operation %u", socket, op) + place);
}

Rig::Result Rig::Raises(HOST_ERROR_E code, std::string_view text) {
  const std::optional<sim::Raised>& raised = Run().raised();
  return Check(raised && raised->code == code && Contains(raised->message, text),
               Print("error %u is raised with \"%s\"", code, std::string(text).c_str()));
}

Rig::Result Rig::EndsWith(OP_RESULT_E result) {
  return Check(!Run().raised() && Run().result() == result, Print("the job ends with result %d", result));
}

Rig::Result Rig::Logged(std::string_view text) {
  // Lets a test pass a message with its line end, although the log lines have none. Only one is
  // removed.
  if (text.ends_with('\n')) text.remove_suffix(1);
  return Check(std::ranges::any_of(EventLog(), [&](const std::string& line) { return Contains(line, text); }),
               "the event log has \"" + std::string(text) + '"');
}

Rig::Result Rig::Printed(std::string_view text) {
  return Check(Contains(Run().journal().console, text), "the debug console has \"" + std::string(text) + '"');
}

// ---- What the devices hold ----

// Compares as many bytes as are expected.
Rig::Result Rig::PageIs(uint32_t socket, PageAddress at, const Data& expected, const std::string& what) {
  const Data found = Bytes(socket, at.block, at.page, 0, static_cast<uint32_t>(expected.size()));
  if (found == expected) return testing::AssertionSuccess();
  // The contents differ here, so there is a first differing byte to start from. Near the end fewer
  // than 16 bytes are shown: from byte 520 of a 528-byte page, 8.
  const auto offset = static_cast<size_t>(std::ranges::mismatch(found, expected).in1 - found.begin());
  const size_t shown = std::min<size_t>(16, found.size() - offset);
  return testing::AssertionFailure() << Print("socket %u, block %u, page %u is not %s; from byte %zu on",
                                              socket, at.block, at.page, what.c_str(), offset)
                                     << "\n   found " << found.Part(offset, shown) << "\nexpected "
                                     << expected.Part(offset, shown);
}

Rig::Result Rig::Holds(uint32_t socket, PageAddress physical, PageAddress logical, uint32_t pages,
                       uint32_t bytes_per_page) {
  const Data erased = Erased(bytes_per_page);
  // Set by any page with data, so erased pages inside a longer run are fine and only a wholly
  // erased run is refused.
  bool any_data = false;
  for (uint32_t i = 0; i < pages; ++i) {
    // The image place and the device place advance separately, each carrying into its next block,
    // so the two may start at different pages.
    const PageAddress from = PagesOn(m_job.device, logical, i);
    Data expected = ImagePage(from.block, from.page).Part(0, bytes_per_page);
    any_data = any_data || expected != erased;
    if (m_job.device.width == 16 && !m_job.byte_swap) {
      // Exchanges the bytes of each word, 12 34 becoming 34 12. This needs an even number of bytes
      // per page.
      for (size_t at = 0; at < expected.size(); at += 2) std::swap(expected[at], expected[at + 1]);
    }
    const std::string what = Print("image block %u, page %u", from.block, from.page);
    if (Result same = PageIs(socket, PagesOn(m_job.device, physical, i), expected, what); !same) return same;
  }
  if (any_data) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "the image is erased there: ask IsErased, or use FillImageBlocks";
}

Rig::Result Rig::HoldsImage(uint32_t socket, uint32_t physical, uint32_t logical, uint32_t count) {
  return Holds(socket, {physical, 0}, {logical, 0}, count * m_job.device.pages_per_block,
               m_job.device.PageBytes());
}

Rig::Result Rig::HoldsImagePage(uint32_t socket, PageAddress physical, PageAddress logical) {
  return Holds(socket, physical, logical, 1, m_job.device.PageBytes());
}

Rig::Result Rig::IsPageErased(uint32_t socket, uint32_t block, uint32_t page) {
  return PageIs(socket, {block, page}, Erased(m_job.device.PageBytes()), "erased");
}

Rig::Result Rig::IsErased(uint32_t socket, uint32_t block, uint32_t first_page) {
  for (uint32_t page = first_page; page < m_job.device.pages_per_block; ++page) {
    if (Result erased = IsPageErased(socket, block, page); !erased) return erased;
  }
  return testing::AssertionSuccess();
}

Rig::Result Rig::IsUntouchedBad(uint32_t socket, uint32_t block) {
  // Main area erased, spare area zero: for a 512 + 16 byte page, 512 erased bytes and then 16
  // times 0x00. All pages are compared, so an erase or a program anywhere in the block shows.
  const Data marked = Erased(m_job.device.MainBytes()).PaddedTo(m_job.device.PageBytes(), 0x00);
  for (uint32_t page = 0; page < m_job.device.pages_per_block; ++page) {
    if (Result same = PageIs(socket, {block, page}, marked, "as the factory marked it"); !same) return same;
  }
  return testing::AssertionSuccess();
}

Rig::Result Rig::HoldsSameAs(Rig& other) {
  for (const auto& entry : m_job.sockets) {
    const uint32_t socket = entry.first;
    const std::optional<PageAddress> at = Chip(socket).array().FirstDifference(other.Chip(socket).array());
    // PageIs cannot succeed here, as the page is known to differ; it is called for its message
    // with the bytes of both sides.
    if (at) return PageIs(socket, *at, other.Page(socket, at->block, at->page), "as in the other job");
  }
  return testing::AssertionSuccess();
}

// Throws std::out_of_range for a page that the data read back does not fully cover.
Data Rig::ReadBack(uint32_t block, uint32_t page) { return PageOf(m_job, Run().read_back(), {block, page}); }
