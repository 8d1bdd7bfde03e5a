/*
 * Starts the program: it prepares the process, reads the command line, opens the home folder,
 * settles whose rights the run has, then builds the environment and hands it to Run or DryRun.
 * Each step can end the program before the next one begins. A command line that cannot be carried
 * out gives exit status 2 and a failed start 1, while help and version text give 0.
 */
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/error_report.h"
#include "platform/files/folder_walk.h"
#include "platform/files/os_error.h"
#include "platform/files/host_file_system.h"
#include "platform/process/error_output.h"
#include "platform/process/privileges.h"
#include "platform/process/process_start.h"
#include "platform/process/system_clock.h"
#include "platform/screen/control_bytes.h"
#include "platform/screen/screen_model.h"
#include "platform/standard_streams.h"
#include "run/command_line.h"
#include "run/drive_letters.h"
#include "run/dry_run.h"
#include "run/run_rights.h"
#include "run/run_sequence.h"

int main(int argc, char** argv) {
  // Before anything else: nothing inherited stays open, no program run
  // from here could gain rights.
  if (std::string why; !kudo::PrepareProcess(&why)) {
    std::fprintf(stderr, "kudo: %s\n", why.c_str());
    return 1;
  }
  // The views point into argv, whose strings last as long as the process.
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  const kudo::CommandLine line = kudo::ParseCommandLine(arguments);
  // Every action but kRun returns here, so asking for help works even where the home folder cannot
  // be opened.
  switch (line.action) {
    case kudo::CommandLine::Action::kHelp:
      std::fputs(kudo::UsageText().c_str(), stdout);
      return 0;
    case kudo::CommandLine::Action::kVersion:
      std::fputs(kudo::VersionText().c_str(), stdout);
      return 0;
    case kudo::CommandLine::Action::kUnknownOption:
      std::fprintf(stderr, "kudo: unknown option '%s'\nTry 'kudo --help'.\n",
                   kudo::HostTextForSysop(line.unknownOption).c_str());
      return 2;
    case kudo::CommandLine::Action::kNoDryRunFolder:
      std::fputs(kudo::NoDryRunFolderText().c_str(), stderr);
      return 2;
    case kudo::CommandLine::Action::kRun:
      break;
  }
  // The home is opened once; every name of the run is looked up from it,
  // and whose rights a run started as root takes is decided on it, before
  // anything is created or written.
  kudo::HeldFolder home;
  if (kudo::WalkFailure failure; kudo::OpenHomeFolder(&home, &failure) != 0) {
    // The message carries both the program's own number with its standard text and the operating
    // system's text, since several system errors can share one number.
    const int number = kudo::ErrorNumberFromOs(failure.osError, kudo::OsErrorPlace::kFolder);
    std::fprintf(stderr, "kudo: %s: Error %d: %s: %s\n", kudo::HostTextForSysop(failure.reason).c_str(), number,
                 std::string(kudo::StandardText(number)).c_str(), kudo::OsErrorText(failure.osError).c_str());
    return 1;
  }
  const kudo::DriveMap drives = kudo::DriveMapFromEnvironment();
  const kudo::RunRights rights = kudo::DecideRunRights(home.get(), home.path, drives);
  // A refusal leaves `why` filled, so the || stops there and TakeRunRights is not called. Without
  // one `why` is empty, and TakeRunRights runs and reports its own failure through the same
  // string.
  if (std::string why = rights.refusal.value_or(""); !why.empty() || !kudo::TakeRunRights(rights, &why)) {
    std::fprintf(stderr, "kudo: %s\n", kudo::HostTextForSysop(why).c_str());
    return 1;
  }
  kudo::RunOptions options;
  options.dryRun = line.dryRun;
  options.rescore = line.rescore;
  options.catchUp = line.catchUp;
  options.rightsTaken = rights.asWhom;

  const char* noColor = std::getenv("NO_COLOR");
  // Colours stay on when NO_COLOR is unset or empty; any other value, even "0", turns them off.
  const bool colours = noColor == nullptr || *noColor == '\0';
  auto console = kudo::MakeStandardConsole(colours);
  auto clock = kudo::MakeSystemClock();
  auto files = kudo::MakeHostFileSystem(home, drives);
  auto errors = kudo::NamingTheAccount(kudo::MakeStandardErrorOutput(), rights.asWhom);
  // Env holds references and a bare pointer and owns nothing, so these four locals must stay alive
  // until the run returns.
  kudo::Env env{*console, *clock, *files, errors.get()};
  if (options.dryRun) {
    const kudo::DryRunSetup setup{home.path, line.dryRunFolder};
    return kudo::DryRun(env, options, setup,
                        {[](std::string_view t) { kudo::WriteStandardOutput(t); },
                         [](std::string_view t) { kudo::WriteStandardError(t); }});
  }
  return kudo::Run(env, options);
}
