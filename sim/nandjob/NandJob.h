// nandjob: runs one job file on the simulated programmer.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace nandjob {

enum ExitCode : int { kPassed = 0, kFailed = 1, kRefused = 2, kRaised = 3 };

// The whole command; `arguments` are those after its name. With --debug, the debug console goes straight
// to the process's standard error.
ExitCode Main(std::vector<std::string> arguments, std::ostream& out, std::ostream& err);

}  // namespace nandjob
