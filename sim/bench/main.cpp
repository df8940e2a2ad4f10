// bench: what a large job costs, on a real programmer (bus accesses, module memory) and in the simulation
// (time, process memory). Each figure stands beside its limit. It fails only when the job does.
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>

#include "embedded/heapcon.h"
#include "include/LM_Phapi.h"
#include "sim/bench/Workload.h"

namespace bench {
namespace {

constexpr double kMostMebibytes = 750;
constexpr int kRounds = 3;

// The limits for one kind of FPGA. The access limits are per page and most_floors is a multiple of
// the floor's wall time. An empty most_verify_accesses makes PrintFigure show the figure with no
// limit beside it.
struct Contender {
  const char* name;
  sim::FpgaKind fpga;
  double most_program_accesses;
  std::optional<double> most_verify_accesses;
  double most_floors;
};

constexpr Contender kContenders[] = {{"Accelerated", sim::kAcceleratedFpga, 560, 560, 3},
                                     {"Standard", sim::kStandardFpga, 1200, std::nullopt, 8}};

// ---- Measuring ----

struct Measurement {
  double seconds = 0;
  double peak_mebibytes = 0;
  JobCost cost;
};

// `work` runs in a process of its own, so that it starts on fresh memory and the peak is its own.
Measurement MeasureOnce(auto work) {
  // Shared memory carries the cost back from the child. An ordinary object would be copied by
  // fork, and the parent would go on reading its own zeros.
  void* const shared =
      mmap(nullptr, sizeof(JobCost), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED) throw std::bad_alloc();
  JobCost* const cost = new (shared) JobCost;

  // Empties the buffer before fork copies it, so that pending text cannot be printed by both
  // processes.
  std::fflush(stdout);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  // If work throws, the child unwinds to main, prints the reason and exits with EXIT_FAILURE,
  // which the parent sees as a nonzero status.
  if (child == 0) {
    work(*cost);
    // Leaves without running destructors or exit handlers, since the objects copied from the
    // parent are still in use there.
    std::_Exit(EXIT_SUCCESS);
  }
  int status = 0;
  rusage usage = {};
  // wait4 reports the usage of this one child. The status is nonzero after a failing exit code and
  // after death by a signal.
  if (child < 0 || wait4(child, &status, 0, &usage) != child || status != 0) {
    throw std::runtime_error("a measurement failed");
  }
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  // Linux gives ru_maxrss in KiB, so 512000 becomes 500 MiB. The cost has to be copied out before
  // munmap.
  const Measurement measurement = {elapsed.count(), static_cast<double>(usage.ru_maxrss) / 1024, *cost};
  munmap(shared, sizeof(JobCost));
  return measurement;
}

// The fastest round is the one that the rest of the machine disturbed least.
Measurement Measure(auto work) {
  Measurement fastest = MeasureOnce(work);
  for (int round = 1; round < kRounds; ++round) {
    const Measurement next = MeasureOnce(work);
    // The whole measurement is replaced, so the time, the peak and the cost come from the same
    // round.
    if (next.seconds < fastest.seconds) fastest = next;
  }
  return fastest;
}

// ---- Reporting ----

void PrintFigure(const char* what, double figure, int decimals, std::optional<double> limit = {}) {
  std::printf("  %-36s %9.*f", what, decimals, figure);
  if (limit) std::printf("   limit %6.0f   %s", *limit, figure <= *limit ? "ok" : "MISSED");
  std::printf("\n");
}

// `pages` counts the pages of one socket's image, not of all four together. With 64 pages per
// block it is 64000, and a limit of 560 then allows 35,840,000 accesses.
void PrintJob(const Contender& contender, const Measurement& job, const Measurement& floor, double pages) {
  const JobCost& cost = job.cost;
  std::printf("\n%s FPGA\n", contender.name);
  PrintFigure("accesses per programmed page", cost.program.accesses / pages, 1,
              contender.most_program_accesses);
  PrintFigure("accesses per verified page", cost.verify.accesses / pages, 1, contender.most_verify_accesses);
  PrintFigure("accesses per blank-checked page", cost.blank_check.accesses / pages, 1);
  PrintFigure("wall time, seconds", job.seconds, 2);
  PrintFigure("wall time, in floors", job.seconds / floor.seconds, 2, contender.most_floors);
  PrintFigure("peak memory, MiB", job.peak_mebibytes, 0, kMostMebibytes);
  PrintFigure("peak module heap, bytes", cost.peak.heap, 0, kModuleHeapBytes);
  PrintFigure("peak object pool, bytes", cost.peak.pool, 0, LM_Phapi::kPoolBytes);
  // The last 0 is a limit that is present, not an absent one: a single allocation prints MISSED.
  PrintFigure("allocations in program and verify", cost.program.allocations + cost.verify.allocations, 0, 0);
}

void Run() {
  const Workload workload;
  std::printf(
      "Erase, blank check, program and verify of %u blocks on four sockets; the fastest of %d rounds\n",
      Workload::kBlocks, kRounds);
  // Measured first, because PrintJob divides by its time. Its JobCost stays zero.
  const Measurement floor = Measure([&](JobCost&) { workload.RunFloor(); });
  std::printf("\nThe floor: read the image; fill, compare, copy and compare plain memory\n");
  PrintFigure("wall time, seconds", floor.seconds, 2);
  PrintFigure("peak memory, MiB", floor.peak_mebibytes, 0);

  for (const Contender& contender : kContenders) {
    const Measurement job = Measure([&](JobCost& cost) { cost = workload.RunJob(contender.fpga); });
    PrintJob(contender, job, floor, workload.pages());
  }
}

}  // namespace
}  // namespace bench

int main() {
  try {
    bench::Run();
    return EXIT_SUCCESS;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "bench: %s\n", error.what());
    return EXIT_FAILURE;
  }
}
