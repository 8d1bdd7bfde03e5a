#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fd_writer.h"
#include "platform/error_output.h"
#include "platform/posix_file_system.h"
#include "platform/posix_write_access.h"
#include "platform/privileges.h"
#include "platform/screen_model.h"
#include "platform/system_clock.h"
#include "run/command_line.h"
#include "run/dry_run.h"
#include "run/run_sequence.h"

int main(int argc, char** argv) {
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  const kudo::CommandLine line = kudo::ParseCommandLine(arguments);
  switch (line.action) {
    case kudo::CommandLine::Action::kHelp:
      std::fputs(kudo::UsageText().c_str(), stdout);
      return 0;
    case kudo::CommandLine::Action::kVersion:
      std::fputs(kudo::VersionText().c_str(), stdout);
      return 0;
    case kudo::CommandLine::Action::kUnknownOption:
      std::fprintf(stderr, "kudo: unknown option '%s'\nTry 'kudo --help'.\n", line.unknownOption.c_str());
      return 2;
    case kudo::CommandLine::Action::kRun:
      break;
  }
  // Before anything is opened: a run as root takes the board owner's rights.
  if (std::string why; !kudo::TakeBoardOwnersRights(".", &why)) {
    std::fprintf(stderr, "kudo: %s\n", why.c_str());
    return 1;
  }
  kudo::RunOptions options;
  options.dryRun = line.dryRun;
  options.rescore = line.rescore;
  options.catchUp = line.catchUp;

  const bool terminal = isatty(STDOUT_FILENO) == 1;
  const char* noColor = std::getenv("NO_COLOR");
  const bool colours = noColor == nullptr || *noColor == '\0';
  auto console = terminal ? kudo::MakeTerminalConsole(STDOUT_FILENO, colours)
                          : kudo::MakePlainConsole(STDOUT_FILENO);
  auto clock = kudo::MakeSystemClock();
  std::error_code ec;
  const std::string home = std::filesystem::current_path(ec).string();
  if (ec) {
    // A folder removed while the shell stood in it: nothing can be found.
    std::fprintf(stderr, "kudo: the current directory cannot be found (was it removed?): %s\n",
                 ec.message().c_str());
    return 1;
  }
  auto files = kudo::MakePosixFileSystem(home, kudo::DriveMapFromEnvironment());
  auto errors = kudo::MakeStandardErrorOutput();
  kudo::Env env{*console, *clock, *files, errors.get()};
  if (options.dryRun) {
    const kudo::DryRunSetup setup{home, line.dryRunFolder, kudo::PosixWriteAccess()};
    return kudo::DryRun(env, options, setup,
                        {[](std::string_view t) { kudo::WriteAll(STDOUT_FILENO, t); },
                         [](std::string_view t) { kudo::WriteAll(STDERR_FILENO, t); }});
  }
  return kudo::Run(env, options);
}
