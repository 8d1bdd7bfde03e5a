#include <memory>
#include <string>

#include "platform/screen/cp437.h"
#include "platform/fd_writer.h"
#include "platform/screen/model_console.h"
#include "platform/screen/screen_model.h"

namespace kudo {
namespace {

// Shows the screen model as a plain text stream (cron mail, a pipe, a file):
// each row is written once, as it stands when the cursor leaves it, so column
// moves and progress marks leave only their final text. A row that the cursor
// jumps away from (a clear, the window being set) is written too when it
// holds text, so no printed line is lost.
class PlainConsole final : public ModelConsole {
 public:
  explicit PlainConsole(int fd) : fd_(fd) {}

 private:
  void OnLineEnd(int /*row*/, const ScreenRow& cells, bool /*scrolls*/) override {
    WriteRow(cells);
  }
  void OnRowLeft(int /*row*/, const ScreenRow& cells) override {
    if (HoldsText(cells)) WriteRow(cells);
  }
  void OnFinish(int /*row*/, const ScreenRow& cells) override {
    if (HoldsText(cells)) WriteRow(cells);
    finished_ = true;
  }

  static bool HoldsText(const ScreenRow& cells) {
    for (const ScreenCell& cell : cells) {
      if (cell.ch != ' ') return true;
    }
    return false;
  }

  void WriteRow(const ScreenRow& cells) {
    if (finished_ || failed_) return;
    int end = ScreenModel::kColumns;
    while (end > 0 && cells[end - 1].ch == ' ') --end;
    std::string line;
    for (int c = 0; c < end; ++c) AppendCp437AsUtf8(line, cells[c].ch);
    line += '\n';
    if (!WriteAll(fd_, line)) failed_ = true;
  }

  int fd_;
  bool failed_ = false;
  bool finished_ = false;
};

}  // namespace

std::unique_ptr<Console> MakePlainConsole(int fd) { return std::make_unique<PlainConsole>(fd); }

}  // namespace kudo
