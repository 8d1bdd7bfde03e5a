#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/process/error_output.h"

namespace kudo {

namespace {

// Both descriptors a terminal, and the same one.
bool SameTerminal(int a, int b) {
  if (isatty(a) != 1 || isatty(b) != 1) return false;
  struct stat sa, sb;
  if (fstat(a, &sa) != 0 || fstat(b, &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

class StandardErrorOutput final : public ErrorOutput {
 public:
  StandardErrorOutput() : silent_(SameTerminal(STDOUT_FILENO, STDERR_FILENO)) {}

  void WriteLine(std::string_view text) override {
    if (silent_) return;
    std::string line(text);
    line += '\n';
    // One write for the whole line, so that lines of other programs that
    // share the stream do not break into it.
    std::size_t done = 0;
    while (done < line.size()) {
      const ssize_t n = write(STDERR_FILENO, line.data() + done, line.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      done += static_cast<std::size_t>(n);
    }
  }

 private:
  const bool silent_;
};

}  // namespace

std::unique_ptr<ErrorOutput> MakeStandardErrorOutput() {
  return std::make_unique<StandardErrorOutput>();
}

}  // namespace kudo
