// nand_sweep: runs every known-good job again and again, each time with one thing changed for the worse.
// Variations.cpp makes the cases, and Judge.cpp says what must hold of them.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include "tests/sweep/Workers.h"

namespace sweep {
namespace {

constexpr char kUsage[] =
    "usage: nand_sweep [--slice] [--id 0x3F[,...]] [--only TEXT] [--seed N] [--jobs N]\n"
    "       nand_sweep --row Id3F --case NAME [--seed N]\n"
    "  --slice  a few cases of each row\n"
    "  --id     the rows of these schemes\n"
    "  --only   the cases whose names start so: setting, device, bad, power-up, image, memory\n"
    "  --jobs   worker processes (default: JOBS, or one for each processor, or two for the slice)\n"
    "  --case   runs one case, and prints its job and its log\n";
constexpr int kExitUsage = 2;

constexpr size_t kSliceCasesPerRow = 10;
constexpr size_t kSliceWorkers = 2;
constexpr size_t kSharesPerRow = 4;
constexpr size_t kVariationsShown = 8;

struct Options {
  std::string program;
  bool slice = false;
  std::set<uint32_t> ids;
  std::string only;
  uint32_t seed = 1;
  size_t jobs = 0;
  std::string row;
  std::string variation;
};

// Base 0 lets the prefix decide: 0x3F and 63 are the same number. What std::stoul throws for a
// word without a number is a std::logic_error, as Parse promises.
uint32_t Number(const std::string& text) { return static_cast<uint32_t>(std::stoul(text, nullptr, 0)); }

// Throws std::logic_error for what it cannot understand.
Options Parse(const std::vector<std::string>& words) {
  Options options = {words.at(0)};
  // Read before the arguments, so that --jobs overrides it.
  if (const char* const jobs = std::getenv("JOBS")) options.jobs = Number(jobs);
  for (size_t i = 1; i < words.size(); ++i) {
    const std::string& option = words[i];
    if (option == "--slice") {
      options.slice = true;
    } else if (option == "--id") {
      // If the value is missing, at() throws std::out_of_range, which is a std::logic_error too.
      std::istringstream list(words.at(++i));
      for (std::string id; std::getline(list, id, ',');) options.ids.insert(Number(id));
    } else if (option == "--only") {
      options.only = words.at(++i);
    } else if (option == "--seed") {
      options.seed = Number(words.at(++i));
    } else if (option == "--jobs") {
      options.jobs = Number(words.at(++i));
    } else if (option == "--row") {
      options.row = words.at(++i);
    } else if (option == "--case") {
      options.variation = words.at(++i);
    } else {
      throw std::invalid_argument(option);
    }
  }
  if (options.row.empty() != options.variation.empty()) throw std::invalid_argument("--row goes with --case");
  // 0 stands for "not chosen", also when given as such. hardware_concurrency() may return 0, hence
  // the lower bound of 1: RunInWorkers needs at least one worker.
  if (options.jobs == 0)
    options.jobs = options.slice ? kSliceWorkers : std::max(std::thread::hardware_concurrency(), 1u);
  return options;
}

std::vector<Variation> CasesOf(size_t row, const Options& options) {
  // Seeded by the seed and the row's name alone, so each worker of a row, and a later run with
  // --case, gets the same list. The indices in a Share count on that.
  Random random(options.seed, KnownGoodJobs::NameOf(row));
  // Takes a copy of `random`, so the draws made in there do not shift the ones that Sample makes
  // below.
  std::vector<Variation> cases = VariationsOf(KnownGoodJobs::All()[row], random);
  if (cases.size() == 1) return cases;  // the row itself fails, which no selection may hide
  std::erase_if(cases, [&](const Variation& variation) { return !variation.name.starts_with(options.only); });
  if (options.slice) std::erase_if(cases, [](const Variation& variation) { return variation.is_long; });
  return options.slice ? random.Sample(std::move(cases), kSliceCasesPerRow) : cases;
}

// ---- One case ----

int Repeat(const Options& options) {
  for (size_t row = 0; row < KnownGoodJobs::All().size(); ++row) {
    if (KnownGoodJobs::NameOf(row) != options.row) continue;
    // CasesOf runs the row's job in this very process, so the limit must stand before it. The case
    // then gets a fresh one of its own length.
    StartWatchdog();
    for (const Variation& variation : CasesOf(row, options)) {
      if (variation.name != options.variation) continue;
      StartWatchdog(variation.is_long);
      const Verdict verdict = Judge(row, variation, options.seed, /*tell=*/true);
      for (const std::string& fault : verdict.faults) std::printf("FAULT: %s\n", fault.c_str());
      std::printf("%d passed, %d failed\n", verdict.faults.empty(), !verdict.faults.empty());
      return verdict.faults.empty() ? EXIT_SUCCESS : EXIT_FAILURE;
    }
  }
  std::fprintf(stderr, "there is no such case\n");
  return kExitUsage;
}

// ---- The sweep ----

std::string ShellWord(const std::string& text) {
  std::string word = "'";
  // Nothing can be escaped within single quotes, so a quote closes the word, adds an escaped quote
  // and opens it again: it's becomes 'it'\''s'.
  for (const char c : text) word += c == '\'' ? "'\\''" : std::string(1, c);
  return word + '\'';
}

std::string WithoutNumbers(const std::string& text) {
  std::string rest;
  bool in_number = false;
  for (const unsigned char c : text) {
    // A number starts at a digit and runs on through letters, so 0x3F goes as a whole, while
    // letters before a digit stay: "Id3F at 12" becomes "Id at ".
    in_number = std::isdigit(c) || (in_number && std::isalnum(c));
    if (!in_number) rest += static_cast<char>(c);
  }
  return rest;
}

// Faults of a row that differ only in their numbers are shown together.
void PrintFaults(const std::vector<Result>& results, const Options& options) {
  // From the row and the fault without its numbers to the cases that have it. A case with several
  // such faults keeps the first, so the size of a group counts cases, not faults.
  std::map<std::pair<size_t, std::string>, std::map<std::string, std::string>> groups;
  for (const Result& result : results) {
    for (const std::string& fault : result.verdict.faults)
      groups[{result.row, WithoutNumbers(fault)}].emplace(result.variation, fault);
  }
  for (const auto& [group, cases] : groups) {
    const std::string row = KnownGoodJobs::NameOf(group.first);
    const auto& [variation, fault] = *cases.begin();
    std::printf("FAILED %s, %zu case(s): %s\n", row.c_str(), cases.size(), fault.c_str());
    // Leaves out --slice and --only: Repeat then searches the full list of the row, which holds
    // the selected cases as well. The seed must be the same.
    std::printf("  %s --seed %u --row %s --case %s\n", options.program.c_str(), options.seed, row.c_str(),
                ShellWord(variation).c_str());
    // The others, or an even choice of them.
    const size_t step = options.only.empty() ? (cases.size() + kVariationsShown - 1) / kVariationsShown : 1;
    size_t index = 0;
    for (const auto& other : cases) {
      // The case at index 0 is shown above. Of 20 cases the step is (20 + 7) / 8 = 3, so those at
      // 3, 6, 9, 12, 15 and 18 follow. With --only the step is 1 and all are listed.
      if (index != 0 && index % step == 0) std::printf("    also %s\n", ShellWord(other.first).c_str());
      ++index;
    }
  }
}

int Sweep(const Options& options) {
  std::vector<size_t> rows;
  // Starts with all the IDs asked for and loses each one that a row has; what is left is unknown.
  std::set<uint32_t> missing = options.ids;
  for (size_t row = 0; row < KnownGoodJobs::All().size(); ++row) {
    const uint32_t id = KnownGoodJobs::All()[row].id;
    if (options.ids.empty() || options.ids.contains(id)) rows.push_back(row);
    missing.erase(id);
  }
  if (!missing.empty()) {
    std::fprintf(stderr, "no known-good job has the ID 0x%02X\n", *missing.begin());
    return kExitUsage;
  }

  // Rows differ much in what they cost, so each is split for the workers to end together.
  const size_t stride = options.slice ? 1 : std::min(options.jobs, kSharesPerRow);
  // With 8 jobs the stride is 4, and a row gives the shares 0, 4, 8... to 3, 7, 11... A share that
  // starts beyond the last case just yields no results.
  std::vector<Share> shares;
  for (const size_t row : rows) {
    for (size_t first = 0; first < stride; ++first) shares.push_back({row, first, stride});
  }
  // Results arrive in the order in which workers end. The maps in PrintFaults put them in order
  // again.
  const std::vector<Result> results = RunInWorkers(
      shares, [&](size_t row) { return CasesOf(row, options); }, options.seed, options.jobs);

  PrintFaults(results, options);
  std::map<Ending, size_t> sound;
  size_t failed = 0;
  // A case counts once, however many faults it has, and its ending counts only if it has none.
  for (const Result& result : results)
    ++(result.verdict.faults.empty() ? sound[result.verdict.ending] : failed);
  std::printf(
      "%zu rows, seed %u. Of the sound cases, %zu ended in a pass, %zu in a failed socket, %zu in a raise.\n",
      rows.size(), options.seed, sound[Ending::kPass], sound[Ending::kFailedSocket], sound[Ending::kRaise]);
  std::printf("%zu passed, %zu failed\n", results.size() - failed, failed);
  // A sweep that ran nothing, as when no name starts with the text of --only, must not look like a
  // success.
  return failed == 0 && !results.empty() ? EXIT_SUCCESS : EXIT_FAILURE;
}

}  // namespace
}  // namespace sweep

int main(int argc, char** argv) {
  sweep::Options options;
  try {
    // Only the parsing is guarded, so a std::logic_error from a job is not mistaken for wrong
    // usage.
    options = sweep::Parse({argv, argv + argc});
  } catch (const std::logic_error&) {
    std::fputs(sweep::kUsage, stderr);
    return sweep::kExitUsage;
  }
  return options.row.empty() ? sweep::Sweep(options) : sweep::Repeat(options);
}
