#pragma once

#include <string>
#include <vector>

namespace kudo::test {

// How a program run by RunProgram ended, and what it wrote.
struct ProgramResult {
  int status = -1;  // the exit status, or 128 + the signal that ended it
  std::string out;
  std::string err;
};

// Runs argv (argv[0] a path) in `folder` with standard input empty, our
// environment plus `environment` ("NAME=value", replacing ours), and waits.
ProgramResult RunProgram(const std::vector<std::string>& argv, const std::string& folder,
                         const std::vector<std::string>& environment = {});

// The path of a program found in PATH, or "" when there is none.
std::string FindProgram(const std::string& name);

// The ordinary account that .ci/run creates for the tests that must not run
// as root; the permission cases re-run under it when the tests run as root.
inline constexpr const char* kTestUser = "kudotest";

}  // namespace kudo::test
