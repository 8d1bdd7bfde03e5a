#include <memory>
#include <string>

#include "platform/fd_writer.h"
#include "platform/screen/cp437.h"
#include "platform/screen/screen_model.h"
#include "platform/screen/whole_line_console.h"

namespace kudo {
namespace {

// Whole lines on a descriptor, in UTF-8. A descriptor that fails (a reader
// that went away) is given up on without stopping the run.
class PlainConsole final : public WholeLineConsole {
 public:
  explicit PlainConsole(int fd) : fd_(fd) {}

 private:
  void WriteLine(std::string_view cp437) override {
    if (failed_) return;
    std::string line;
    for (char ch : cp437) AppendCp437AsUtf8(line, static_cast<unsigned char>(ch));
    line += '\n';
    if (!WriteAll(fd_, line)) failed_ = true;
  }

  int fd_;
  bool failed_ = false;
};

}  // namespace

std::unique_ptr<Console> MakePlainConsole(int fd) { return std::make_unique<PlainConsole>(fd); }

}  // namespace kudo
