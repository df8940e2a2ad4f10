/*
 * Runs the nandjob command: it lists the schemes, or reads a job file, runs it and reports. RunJob
 * prints the event log and the verdicts to `out`, and warnings and a raised error to `err`, then
 * writes the output files. A Refusal from reading, running or writing ends in Main as a message
 * and kRefused.
 */
#include "sim/nandjob/NandJob.h"

#include <deque>
#include <new>
#include <utility>

#include "bbm/Scheme.h"
#include "sim/Programmer.h"
#include "sim/nandjob/JobFile.h"
#include "sim/nandjob/OutputFile.h"

namespace nandjob {
namespace {

constexpr char kUsage[] =
    "usage: nandjob [--debug] JOB.toml\n"
    "       nandjob --list\n";

ExitCode ListSchemes(bool debug, std::ostream& out) {
  const sim::Programmer programmer({.echo_console = debug});
  for (const BadBlockMgr::QueryFunction query : BadBlockMgr::BBSchemes()) {
    SchemeInfo scheme = {};
    // An entry that ReadFrom cannot describe is left out of the list.
    if (scheme.ReadFrom(query)) out << sim::Print("0x%02X %s\n", scheme.id, scheme.name);
  }
  return kPassed;
}

void WriteDevice(const sim::NandArray& array, OutputFile& output) {
  for (sim::PageAddress at; at.block < array.geometry().blocks; ++at.block) {
    for (at.page = 0; at.page < array.geometry().pages_per_block; ++at.page) output.Write(array.Page(at));
  }
}

// None gets its name before all are complete.
void WriteOutputs(const JobFile& file, const sim::Programmer& programmer) {
  // An OutputFile can be neither copied nor moved, and a deque grows without moving its elements.
  // If anything below throws, their destructors remove the temporary files.
  std::deque<OutputFile> outputs;
  for (const auto& [socket, path] : file.save) {
    WriteDevice(programmer.chip(socket).array(), outputs.emplace_back(path));
  }
  // When nothing was read back, no file is made, and an older one of that name stays as it was.
  if (file.read_to && !programmer.read_back().empty()) {
    outputs.emplace_back(*file.read_to).Write(programmer.read_back());
  }
  // A full disk shows up in Close at the latest, before the first rename has replaced anything.
  for (OutputFile& output : outputs) output.Close();
  for (OutputFile& output : outputs) output.Publish();
}

ExitCode RunJob(const std::string& path, bool debug, std::ostream& out, std::ostream& err) {
  JobFile file = ReadJobFile(path);
  file.job.echo_console = debug;
  // Takes the job out of `file`; from here on just its save and read_to are used.
  sim::Programmer programmer(std::move(file.job));
  const bool passed = programmer.Run();

  for (const std::string& line : programmer.journal().event_log) out << line << '\n';
  out << programmer.Verdicts() << std::flush;
  for (const std::string& complaint : programmer.journal().complaints) {
    err << "warning: " << complaint << '\n';
  }
  if (programmer.raised()) err << programmer.raised()->Describe() << '\n';
  // Done for failed and raised jobs too, after the verdicts are out.
  WriteOutputs(file, programmer);
  if (programmer.raised()) return kRaised;
  return passed ? kPassed : kFailed;
}

}  // namespace

ExitCode Main(std::vector<std::string> arguments, std::ostream& out, std::ostream& err) {
  // Erases each occurrence, so --debug may stand before or after the job file.
  const bool debug = std::erase(arguments, "--debug") != 0;
  if (arguments.size() == 1 && arguments[0] == "--list") return ListSchemes(debug, out);
  if (arguments.size() != 1 || arguments[0].starts_with("--")) {
    err << kUsage;
    return kRefused;
  }
  try {
    return RunJob(arguments[0], debug, out, err);
  } catch (const Refusal& refusal) {
    err << refusal.what() << '\n';
  } catch (const std::bad_alloc&) {
    err << arguments[0] << ": device: too large for this machine's memory\n";
  }
  return kRefused;
}

}  // namespace nandjob
