#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace kudo::test {

// How a program run by RunProgram ended, and what it wrote.
struct ProgramResult {
  int status = -1;  // the exit status, or 128 + the signal that ended it
  std::string out;
  std::string err;
};

// How RunProgram runs a program.
struct ProgramOptions {
  // Our environment changed: "NAME=value" replaces our NAME, a bare "NAME"
  // leaves it out. PWD is the folder the program runs in unless named here.
  std::vector<std::string> environment;
  // Standard error into `out` with standard output, interleaved as on a
  // console (`err` stays empty).
  bool errorsWithOutput = false;
  // The program is killed (status 128 + SIGKILL) when it runs longer;
  // zero waits as long as it takes.
  std::chrono::milliseconds timeLimit{0};
};

// Runs argv (argv[0] a path) in `folder` with standard input empty, and
// waits.
ProgramResult RunProgram(const std::vector<std::string>& argv, const std::string& folder,
                         const ProgramOptions& options);

// The same with our environment plus `environment` ("NAME=value",
// replacing ours).
inline ProgramResult RunProgram(const std::vector<std::string>& argv, const std::string& folder,
                                const std::vector<std::string>& environment = {}) {
  return RunProgram(argv, folder, ProgramOptions{environment});
}

// How many lines of `text` (a program's standard error) start with "kudo:".
int KudoLines(const std::string& text);

// The environment changes for kudo run with a clock preloaded into it
// (faketime, or the fixed-clock library): the time zone UTC, and
// AddressSanitizer told not to mind a library loaded ahead of it, as a
// sanitizer build otherwise refuses to start.
std::vector<std::string> PreloadedClockEnvironment();

// The path of a program found in PATH, or "" when there is none.
std::string FindProgram(const std::string& name);

// The built kudo that CTest names in KUDO_BINARY, as an absolute path; ""
// when the variable is unset or empty.
std::string KudoBinary();

// What sets the clock of the built kudo: faketime, or, in a 32-bit build,
// where faketime cannot set the clock of a program with a 64-bit time_t, a
// library of the tests preloaded into kudo.
struct ClockedKudo {
  std::string faketime;
  std::string clockLibrary;
  std::string kudo;

  bool HasClock() const { return !faketime.empty() || !clockLibrary.empty(); }
  // The command that runs kudo with its clock starting at `clock`
  // ("YYYY-MM-DD HH:MM:SS", UTC as the child's time zone is).
  std::vector<std::string> KudoAt(const std::string& clock) const;
};

// Fills in what sets the clock and the kudo binary; the reason a test
// cannot run when something is missing.
std::optional<std::string> FindClockedKudo(ClockedKudo* tools);

// The same tools with the kudo binary and the clock library copied into
// `folder` (mode 0755), for a run as an account that cannot reach the
// build folder.
ClockedKudo CopiedInto(const ClockedKudo& tools, const std::string& folder);

// The ordinary account that .ci/run creates for the tests that must not run
// as root; the permission cases re-run under it when the tests run as root.
inline constexpr const char* kTestUser = "kudotest";

}  // namespace kudo::test
