#include "tests/sweep/Judge.h"

#include <gtest/gtest-spi.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <exception>

#include "tests/sweep/Exemptions.h"

namespace sweep {
namespace {

using sim::Print;
using Faults = std::vector<std::string>;

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

void Describe(const sim::Job& job) {
  const sim::Device& device = job.device;
  std::printf("device: %u blocks (%u of image, at most %u bad), %u pages, %u + %u words, %u bits\n",
              device.blocks, device.ImageBlocks(), device.max_bad_blocks, device.pages_per_block,
              device.main_words, device.spare_words, device.width);
  std::printf("image: %s bytes; byte swap %s; deselected:", std::to_string(job.ImageFileBytes()).c_str(),
              job.byte_swap ? "on" : "off");
  for (const BlockRange& range : job.deselect) std::printf(" %u-%u", range.first, range.last);
  std::printf("\n");
  for (const auto& [name, value] : job.settings) {
    const uint32_t* const number = std::get_if<uint32_t>(&value);
    const std::string shown = number != nullptr ? std::to_string(*number) : std::get<std::string>(value);
    std::printf("\"%s\" = %s\n", name.c_str(), shown.c_str());
  }
  const auto list = [](const char* which, const sim::Sockets& sockets) {
    for (const auto& [number, socket] : sockets)
      std::printf("%s %u: bad blocks %s\n", which, number, testing::PrintToString(socket.bad_blocks).c_str());
  };
  for (const sim::Sockets& earlier : job.earlier_sockets) list("earlier socket", earlier);
  list("socket", job.sockets);
  std::fflush(stdout);
}

// CHECK quotes a condition of the formatted source, with blanks around its comparison. The assertion texts
// that schemes raise on purpose have none.
bool IsLastResort(const sim::Raised& raised) {
  if (!raised.message.starts_with("assert failed: ")) return false;
  return std::ranges::any_of(
      std::array{" < ", " <= ", " == ", " != ", " >= ", " > "},
      [&](const char* comparison) { return raised.message.find(comparison) != std::string::npos; });
}

// Runs the job and collects what the rig finds by itself: complaints, supplies left on and memory left over.
void RunAndCheck(Rig& rig, Faults& faults) {
  testing::TestPartResultArray failures;
  {
    const testing::ScopedFakeTestPartResultReporter collect(&failures);
    rig.Run();
  }
  for (int i = 0; i < failures.size(); ++i) {
    const std::string message = failures.GetTestPartResult(i).message();
    faults.push_back(FirstLine(message.substr(message.find('\n') + 1)));  // after the line "Failed"
  }
  const std::optional<sim::Raised>& raised = rig.Run().raised();
  if (raised && IsLastResort(*raised)) faults.push_back(raised->Describe());
}

void CheckPassingSockets(Rig& rig, Faults& faults) {
  sim::Programmer& programmer = rig.Run();
  if (programmer.cut_short()) return;
  std::vector<uint32_t> failed;
  for (const auto& entry : programmer.job().sockets) {
    if (!programmer.Passed(entry.first)) failed.push_back(entry.first);
  }
  // The rig names one fault at a time, and an exemption from the first must not hide the second.
  for (int round = 0; round < 2; ++round, rig.AllowDataInBadBlocks()) {
    const Rig::Result clean = rig.FailsOnly(failed);
    if (clean) return;
    const std::string fault = FirstLine(clean.message());
    if (std::ranges::count(faults, fault) == 0) faults.push_back(fault);
  }
}

bool FailedInACheck(sim::Programmer& programmer) {
  return std::ranges::any_of(programmer.host().reports(), [](const sim::FailureReport& report) {
    return report.op == AlgorithmTypes::BLANK_CHECK || report.op == AlgorithmTypes::VERIFY;
  });
}

// Blank check and verify fail nearly every socket whose data goes into a bad block or onto other data. But
// a job need not have those steps.
void CheckWithProgramAlone(Rig rig, bool tell, Faults& faults) {
  rig.Steps({Step::kErase, Step::kProgram});
  Faults found;
  RunAndCheck(rig, found);
  if (tell) std::printf("---- with erase and program alone ----\n%s", rig.Story().c_str());
  CheckPassingSockets(rig, found);
  for (const std::string& fault : found) faults.push_back(fault + " (unverified)");
}

void ComparePassingSockets(Rig& rig, Rig& other, const char* what, Faults& faults) {
  for (const auto& [socket, unused] : rig.Run().job().sockets) {
    if (!rig.Run().Passed(socket)) continue;
    if (const auto at = rig.Chip(socket).array().FirstDifference(other.Chip(socket).array())) {
      return faults.push_back(
          Print("socket %u, block %u, page %u: differs from %s", socket, at->block, at->page, what));
    }
  }
}

void CompareWithFreshJob(Rig& rig, Faults& faults) {
  sim::Job job = rig.Run().job();
  if (rig.Run().raised()) {
    // A raise on the earlier devices ends the job before its own are put in.
    Rig earlier(job);
    earlier.job().sockets = job.earlier_sockets.back();
    earlier.job().earlier_sockets.pop_back();
    RunAndCheck(earlier, faults);
    if (earlier.Run().raised()) return;
  }
  job.earlier_sockets.clear();
  Rig fresh(job);
  RunAndCheck(fresh, faults);
  if (rig.Run().Verdicts() != fresh.Run().Verdicts())
    return faults.push_back("the verdicts differ from a fresh job's");
  ComparePassingSockets(rig, fresh, "a fresh job", faults);
}

// ---- What concerns one socket alone ----

// The most bad blocks that the job allows a socket.
uint32_t BadBlockLimit(const sim::Job& job) {
  const auto setting = job.settings.find("BB: max allowed");
  const uint32_t* const limit =
      setting != job.settings.end() ? std::get_if<uint32_t>(&setting->second) : nullptr;
  return limit != nullptr && *limit < job.device.blocks ? *limit : job.device.max_bad_blocks;
}

// The job with this socket alone, in each power cycle.
sim::Job Alone(sim::Job job, uint32_t socket) {
  const auto keep = [&](sim::Sockets& sockets) {
    std::erase_if(sockets, [&](const auto& entry) { return entry.first != socket; });
  };
  keep(job.sockets);
  for (sim::Sockets& earlier : job.earlier_sockets) keep(earlier);
  if (job.read_socket != socket) std::erase(job.steps, Step::kRead);
  return job;
}

size_t MostBadBlocks(const sim::Job& job, uint32_t socket) {
  size_t most = job.sockets.at(socket).bad_blocks.size();
  for (const sim::Sockets& earlier : job.earlier_sockets) {
    if (const auto found = earlier.find(socket); found != earlier.end())
      most = std::max(most, found->second.bad_blocks.size());
  }
  return most;
}

// Only what concerns every socket alike (a setting, the image, the host, an internal check) may end the job
// with a raise. One socket's bad blocks, as many as the job allows, may fail that socket, but must leave
// the others to go on.
void CheckRaiseConcernsAll(Rig& rig, bool tell, Faults& faults) {
  const sim::Job& job = rig.Run().job();
  if (!rig.Run().raised() || job.sockets.size() < 2) return;
  // A refused buffer concerns the host, and which request that is depends on the sockets of the job.
  if (job.refuse_host_buffer != 0) return;
  // A socket that fails alone at power-up never comes to a raise of the steps, so only one that passes
  // alone shows that the others could go on.
  std::vector<uint32_t> going_on, passing;
  std::vector<std::pair<uint32_t, std::string>> raising;
  for (const auto& [socket, unused] : job.sockets) {
    Rig alone(Alone(job, socket));
    Faults ignored;
    RunAndCheck(alone, ignored);
    if (!alone.Run().raised()) {
      going_on.push_back(socket);
      if (alone.Run().Passed()) passing.push_back(socket);
    } else if (MostBadBlocks(job, socket) <= BadBlockLimit(job)) {
      raising.emplace_back(socket, alone.Run().raised()->Describe());
      if (tell) std::printf("---- socket %u alone ----\n%s", socket, alone.Story().c_str());
    }
  }
  if (going_on.empty()) return;
  if (raising.empty() && going_on.size() == job.sockets.size()) {
    return faults.push_back("the sockets raise together, though each alone goes on: " +
                            rig.Run().raised()->Describe());
  }
  if (passing.empty()) return;
  for (const auto& [socket, raised] : raising) {
    faults.push_back(
        Print("socket %u alone raises, with no more bad blocks than allowed, while socket %u passes: ",
              socket, passing.front()) +
        raised);
  }
}

// What a passing job has programmed reads back, from the socket with the most bad blocks.
void CheckReadBack(Rig& rig, bool tell, Faults& faults) {
  if (!rig.Run().Passed() || !rig.Programs() || rig.Run().job().sockets.empty()) return;
  const uint32_t socket = rig.SocketWithMostBadBlocks();
  Rig read = rig.ReadingOf(socket);
  Faults found;
  RunAndCheck(read, found);
  if (tell) std::printf("---- read of socket %u ----\n%s", socket, read.Story().c_str());
  for (const std::string& fault : found) faults.push_back(fault + " (in the read)");
  if (read.Run().Passed()) return;
  const std::optional<sim::Raised>& raised = read.Run().raised();
  faults.push_back(Print("a read of socket %u after the passing job does not pass: ", socket) +
                   (raised ? raised->Describe() : FirstLine(read.Run().Verdicts())));
}

Ending RunCase(const KnownGoodJob& row, const Variation& variation, Random random, bool tell,
               Faults& faults) {
  const auto varied = [&] {
    Rig rig = row.MakeRig();
    Random same_each_time = random;
    variation.apply(rig, same_each_time);
    return rig;
  };
  Rig rig = varied();
  if (tell) Describe(rig.job());
  RunAndCheck(rig, faults);
  if (tell) std::printf("%s", rig.Story().c_str());
  CheckPassingSockets(rig, faults);

  sim::Programmer& programmer = rig.Run();
  if (variation.name == Unchanged().name && !programmer.Passed())
    faults.push_back("the known-good job fails");
  if (FailedInACheck(programmer)) CheckWithProgramAlone(varied(), tell, faults);
  if (!programmer.job().earlier_sockets.empty()) CompareWithFreshJob(rig, faults);
  CheckRaiseConcernsAll(rig, tell, faults);
  if (!variation.is_long) CheckReadBack(rig, tell, faults);  // which would read the whole device
  if (programmer.job().refuse_host_buffer != 0 && !programmer.cut_short()) {
    Rig unhindered = row.MakeRig();
    ComparePassingSockets(rig, unhindered, "the job that got its memory", faults);
  }
  if (programmer.raised()) return Ending::kRaise;
  return programmer.Passed() ? Ending::kPass : Ending::kFailedSocket;
}

}  // namespace

Verdict Judge(size_t row, const Variation& variation, uint32_t seed, bool tell) {
  const KnownGoodJob& job = KnownGoodJobs::All()[row];
  Verdict verdict;
  try {
    const Random random(seed, KnownGoodJobs::NameOf(row) + variation.name);
    verdict.ending = RunCase(job, variation, random, tell, verdict.faults);
  } catch (const std::exception& error) {
    verdict.faults.push_back(std::string("exception: ") + error.what());
  }
  std::erase_if(verdict.faults,
                [&](const std::string& fault) { return IsExempt(job.id, variation.name, fault); });
  return verdict;
}

}  // namespace sweep
