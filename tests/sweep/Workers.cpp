/*
 * Each share of a row's cases runs in a forked child whose standard error is a temporary file. The
 * child notes a case's name before it judges it, and the faults and ending after, so a crash
 * leaves the culprit as the last name. The parent reads the file when the child has ended, and
 * queues the rest of the share again. Planning a row must therefore give the same cases in the
 * same order each time.
 */
#include "tests/sweep/Workers.h"

#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <system_error>

// An abort prints its stack too. A small quarantine keeps the memory of short jobs in the cache.
extern "C" const char* __asan_default_options() { return "handle_abort=1:quarantine_size_mb=32"; }

namespace sweep {
namespace {

constexpr time_t kProcessorSecondsPerCase = 20;
constexpr time_t kProcessorSecondsPerLongCase = 240;
constexpr unsigned kSecondsPerCase = 600;  // for one that waits without running

// A worker's standard error is a file with these lines. All others in it are its last words.
constexpr std::string_view kCase = "@case ";
constexpr std::string_view kFault = "@fault ";
constexpr std::string_view kEnding = "@ending ";
constexpr std::string_view kHang = "hang: the case did not end in time\n";

// Standard error is not buffered, so a line is in the file even if the next step crashes.
void Note(std::string_view kind, const std::string& text) {
  std::fprintf(stderr, "%s%s\n", kind.data(), text.c_str());
}

[[noreturn]] void Work(const Share& share, const Plan& plan, uint32_t seed) {
  // Planning runs jobs and may hang too, so it gets a time limit before there is a case.
  StartWatchdog();
  const std::vector<Variation> cases = plan(share.row);
  for (size_t i = share.first; i < cases.size(); i += share.stride) {
    Note(kCase, cases[i].name);
    StartWatchdog(cases[i].is_long);
    const Verdict verdict = Judge(share.row, cases[i], seed, /*tell=*/false);
    for (const std::string& fault : verdict.faults) Note(kFault, fault);
    Note(kEnding, std::to_string(static_cast<int>(verdict.ending)));
  }
  // Skips the exit handlers and the flushing of streams copied from the parent, whose pending
  // output would appear twice.
  _exit(EXIT_SUCCESS);
}

std::string ReadAndClose(std::FILE* file) {
  std::string text(static_cast<size_t>(lseek(fileno(file), 0, SEEK_END)), '\0');
  std::rewind(file);
  text.resize(std::fread(text.data(), 1, text.size(), file));
  std::fclose(file);
  return text;
}

// The first line with a sign wins, so a hang is named before the report of the abort that follows
// it.
std::string CauseOfDeath(const std::vector<std::string>& last_words, int status) {
  for (const std::string& line : last_words) {
    for (const char* const sign :
         {"hang: ", "runtime error: ", "Assertion '", "terminate called", "SUMMARY: "}) {
      if (line.find(sign) != std::string::npos) return line;
    }
  }
  return sim::Print("the process ended with status 0x%X", status);
}

// Takes in what a worker has written. Returns the number of cases that it began.
size_t Collect(size_t row, const std::string& notes, int status, std::vector<Result>& results) {
  size_t begun = 0;
  std::vector<std::string> last_words;
  std::istringstream lines(notes);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with(kCase)) {
      results.push_back({row, line.substr(kCase.size())});
      ++begun;
    } else if (line.starts_with(kFault)) {
      results.back().verdict.faults.push_back(line.substr(kFault.size()));
    } else if (line.starts_with(kEnding)) {
      results.back().verdict.ending = static_cast<Ending>(std::stoi(line.substr(kEnding.size())));
    } else {
      last_words.push_back(line);
    }
  }
  if (status != 0) {
    // It died while planning, before any case had a name, so the unchanged job stands for it.
    if (begun == 0) results.push_back({row, Unchanged().name});
    results.back().verdict.faults.push_back(CauseOfDeath(last_words, status));
  }
  return begun;
}

}  // namespace

void StartWatchdog(bool is_long) {
  for (const int signal : {SIGPROF, SIGALRM}) {
    std::signal(signal, [](int) {
      [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, kHang.data(), kHang.size());
      std::abort();
    });
  }
  const itimerval limit = {
      .it_value = {.tv_sec = is_long ? kProcessorSecondsPerLongCase : kProcessorSecondsPerCase}};
  // Replaces what was left of the earlier limit, so each call grants the full time anew.
  setitimer(ITIMER_PROF, &limit, nullptr);
  alarm(kSecondsPerCase);
}

std::vector<Result> RunInWorkers(std::vector<Share> shares, const Plan& plan, uint32_t seed, size_t workers) {
  struct Worker {
    Share share;
    std::FILE* notes;
  };
  std::map<pid_t, Worker> running;
  std::vector<Result> results;
  while (!shares.empty() || !running.empty()) {
    // Fills the free places before it waits. `workers` must not be 0, or nothing would start and
    // the loop would not end.
    if (!shares.empty() && running.size() < workers) {
      const Worker worker = {shares.back(), std::tmpfile()};
      shares.pop_back();
      const pid_t child = worker.notes != nullptr ? fork() : -1;
      if (child < 0) throw std::system_error(errno, std::generic_category(), "cannot start a worker");
      if (child == 0) {
        dup2(fileno(worker.notes), STDERR_FILENO);
        Work(worker.share, plan, seed);
      }
      running.emplace(child, worker);
      continue;
    }

    int status = 0;
    const auto ended = running.extract(wait(&status));
    if (ended.empty()) continue;
    Share share = ended.mapped().share;
    const size_t begun = Collect(share.row, ReadAndClose(ended.mapped().notes), status, results);
    // With first 1, stride 4 and 3 begun, cases 1, 5 and 9 are dealt with, and the next worker
    // starts at 13.
    share.first += begun * share.stride;
    // A share that died before its first case is not tried again. Others move on by at least one
    // case, so the retries come to an end.
    if (status != 0 && begun != 0) shares.push_back(share);
  }
  return results;
}

}  // namespace sweep
