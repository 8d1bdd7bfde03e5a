#include <windows.h>

#include <string>

#include "platform/fd_writer.h"
#include "platform/process/error_output.h"

namespace kudo {

namespace {

// A standard handle that is a console. A process has at most one console,
// so two such handles show on the same screen.
bool IsConsole(DWORD which) {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

class StandardErrorOutput final : public ErrorOutput {
 public:
  StandardErrorOutput() : silent_(IsConsole(STD_OUTPUT_HANDLE) && IsConsole(STD_ERROR_HANDLE)) {}

  // One write for the whole line, so that lines of other programs that
  // share the stream do not break into it.
  void WriteLine(std::string_view text) override {
    if (silent_) return;
    std::string line(text);
    line += '\n';
    WriteAll(2, line);
  }

 private:
  const bool silent_;
};

}  // namespace

std::unique_ptr<ErrorOutput> MakeStandardErrorOutput() {
  return std::make_unique<StandardErrorOutput>();
}

}  // namespace kudo
