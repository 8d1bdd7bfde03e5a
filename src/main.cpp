#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <vector>

#include "platform/posix_file_system.h"
#include "platform/screen_model.h"
#include "platform/system_clock.h"
#include "run/command_line.h"
#include "run/run_sequence.h"

int main(int argc, char** argv) {
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  if (auto text = kudo::InformationRequested(arguments)) {
    std::fputs(text->c_str(), stdout);
    return 0;
  }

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
