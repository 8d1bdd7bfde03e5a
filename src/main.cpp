#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/posix_file_system.h"
#include "platform/screen_model.h"
#include "platform/system_clock.h"
#include "run/run_sequence.h"

int main() {
  const bool terminal = isatty(STDOUT_FILENO) == 1;
  const char* noColor = std::getenv("NO_COLOR");
  const bool colours = noColor == nullptr || *noColor == '\0';
  auto console = terminal ? kudo::MakeTerminalConsole(STDOUT_FILENO, colours)
                          : kudo::MakePlainConsole(STDOUT_FILENO);
  auto clock = kudo::MakeSystemClock();
  std::error_code ec;
  auto files = kudo::MakePosixFileSystem(std::filesystem::current_path(ec).string(),
                                         kudo::DriveMapFromEnvironment());
  kudo::Env env{*console, *clock, *files};
  return kudo::Run(env);
}
