#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kudo::bench {

// Where a child's standard output (and standard error) goes.
enum class ChildOutput {
  kDevNull,   // /dev/null
  kPipe,      // a pipe the parent drains, counting the bytes
  kTerminal,  // a pseudo-terminal of 80x25 the parent drains, counting the bytes
};

// One finished child.
struct ChildResult {
  double seconds = 0;           // wall time from fork to reaping
  std::int64_t maxRssKiB = 0;   // ru_maxrss of the child
  std::int64_t outputBytes = 0;  // bytes read from the pipe or terminal
  int exitStatus = -1;          // exit status, or 128 + signal
  std::string outputTail;       // the last few KiB of output, for error reports
};

// Runs `argv` (argv[0] a path) in `directory` and waits for it. Standard
// input is /dev/null (or the terminal). `unsetEnv` names variables removed
// from the child's environment; `setEnv` holds NAME=VALUE pairs set only
// when the variable is not already set. Throws std::runtime_error when the
// child cannot be started; exit status 127 means exec failed.
ChildResult RunChild(const std::vector<std::string>& argv, const std::string& directory,
                     ChildOutput output, const std::vector<std::string>& unsetEnv = {},
                     const std::vector<std::string>& setEnv = {});

// Forwards SIGINT and SIGTERM to the running child and remembers them;
// Interrupted() then answers true. Installed once by the benchmark.
void InstallInterruptHandler();
bool Interrupted();

}  // namespace kudo::bench
