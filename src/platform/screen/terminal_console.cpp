#include <array>
#include <chrono>
#include <memory>
#include <string>

#include "platform/screen/cp437.h"
#include "platform/fd_writer.h"
#include "platform/screen/model_console.h"
#include "platform/screen/screen_model.h"
#include "platform/screen/terminal_signals.h"
#include "platform/screen/text_colours.h"

namespace kudo {
namespace {

// Longest time changes may wait in the model before they are shown.
constexpr auto kFlushInterval = std::chrono::milliseconds(50);

bool IsBlank(unsigned char ch) { return ch == ' ' || ch == 0x00; }

// Shows the screen model on a VT-compatible terminal. The terminal's own
// line wrapping is never used: every row change is a CR LF decided by the
// model, every other move an absolute position, so a terminal wider than 80
// columns shows the same screen. What the terminal shows is kept in `shown_`;
// a sync writes only the cells that differ from the model, which keeps a
// progress mark that is redrawn many times down to its last changes.
class TerminalConsole final : public ModelConsole {
 public:
  TerminalConsole(int fd, bool colours)
      : fd_(fd), colours_(colours), lastFlush_(std::chrono::steady_clock::now()) {}

 private:
  void OnHideCursor() override {
    if (!finished_) out_ += "\x1b[?25l";
  }

  void OnLineEnd(int row, const ScreenRow& /*cells*/, bool scrolls) override {
    if (finished_) return;
    Sync();
    MoveTo(row, termRow_ == row ? termColumn_ : 1);
    out_ += "\r\n";
    if (scrolls) {
      for (int r = windowTop_; r < windowBottom_; ++r) shown_[r - 1] = shown_[r];
      shown_[windowBottom_ - 1] = ScreenRow{};
    } else {
      ++termRow_;
    }
    termColumn_ = 1;
    Flush();
  }

  void OnClear(int top, int bottom) override {
    if (finished_) return;
    if (top == 1) {
      // The whole screen: the scroll region is set to the model's 25 rows so
      // a taller terminal scrolls as the model does.
      out_ += "\x1b[1;25r\x1b[H\x1b[2J";
    } else {
      MoveTo(top, 1);
      out_ += "\x1b[J";
    }
    for (int r = top; r <= bottom; ++r) shown_[r - 1] = ScreenRow{};
    termRow_ = top;
    termColumn_ = 1;
  }

  void OnSetWindow(int top, int bottom) override {
    if (finished_) return;
    Sync();
    out_ += "\x1b[" + std::to_string(top) + ";" + std::to_string(bottom) + "r";
    windowTop_ = top;
    windowBottom_ = bottom;
    // Setting the scroll region homes the cursor.
    termRow_ = 1;
    termColumn_ = 1;
  }

  // New text shows at once; a redraw of text already shown (a climbing
  // percentage) waits for the next line end or the flush interval.
  void OnChanged() override {
    if (finished_) return;
    if (std::chrono::steady_clock::now() - lastFlush_ < kFlushInterval && !NewTextOnCursorRow()) return;
    Sync();
    Flush();
  }

  bool NewTextOnCursorRow() const {
    const int row = model_.CursorRow();
    if (row < 1 || row > ScreenModel::kRows) return false;
    const ScreenRow& want = model_.Cells(row);
    const ScreenRow& have = shown_[row - 1];
    for (int c = 0; c < ScreenModel::kColumns; ++c) {
      if (IsBlank(have[c].ch) && !IsBlank(want[c].ch)) return true;
    }
    return false;
  }

  void OnFinish(int row, const ScreenRow& cells) override {
    Sync();
    if (colours_) out_ += "\x1b[0m";
    out_ += "\x1b[r";  // also homes the cursor
    out_ += "\x1b[" + std::to_string(row) + ";1H";
    bool blank = true;
    for (const ScreenCell& cell : cells) blank = blank && IsBlank(cell.ch);
    if (!blank) out_ += "\r\n";
    out_ += "\x1b[?25h";
    Flush();
    finished_ = true;
  }

  bool SameOnScreen(const ScreenCell& a, const ScreenCell& b) const {
    if (IsBlank(a.ch) && IsBlank(b.ch)) return true;
    return a.ch == b.ch && (!colours_ || a.colour == b.colour);
  }

  // Brings the terminal in line with the model, cell by cell. A short run of
  // unchanged cells between changes is written again, which is shorter than
  // a cursor move over it.
  void Sync() {
    constexpr int kLongestRewrite = 4;
    for (int r = 1; r <= ScreenModel::kRows; ++r) {
      const ScreenRow& want = model_.Cells(r);
      ScreenRow& have = shown_[r - 1];
      for (int c = 1; c <= ScreenModel::kColumns; ++c) {
        if (SameOnScreen(want[c - 1], have[c - 1])) continue;
        if (termRow_ == r && termColumn_ < c && c - termColumn_ <= kLongestRewrite) {
          while (termColumn_ < c) Emit(want[termColumn_ - 1], have[termColumn_ - 1]);
        }
        MoveTo(r, c);
        Emit(want[c - 1], have[c - 1]);
      }
    }
  }

  // Writes one cell at the terminal's cursor.
  void Emit(const ScreenCell& cell, ScreenCell& shown) {
    if (colours_ && !IsBlank(cell.ch) && cell.colour != termColour_) {
      out_ += "\x1b[" + std::to_string(kTextColours[cell.colour & 0x0F].sgr) + "m";
      termColour_ = cell.colour;
    }
    AppendCp437AsUtf8(out_, cell.ch);
    shown = cell;
    ++termColumn_;
  }

  void MoveTo(int row, int column) {
    if (termRow_ == row && termColumn_ == column) return;
    if (termRow_ == row) {
      out_ += "\x1b[" + std::to_string(column) + "G";
    } else {
      out_ += "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
    }
    termRow_ = row;
    termColumn_ = column;
  }

  void Flush() {
    lastFlush_ = std::chrono::steady_clock::now();
    if (out_.empty()) return;
    if (!failed_ && !WriteAll(fd_, out_)) failed_ = true;
    out_.clear();
  }

  int fd_;
  bool colours_;
  std::array<ScreenRow, ScreenModel::kRows> shown_{};
  std::string out_;
  // The terminal's cursor and colour as the output so far leaves them;
  // 0 and -1 while unknown.
  int termRow_ = 0;
  int termColumn_ = 0;
  int termColour_ = -1;
  int windowTop_ = 1;
  int windowBottom_ = ScreenModel::kRows;
  std::chrono::steady_clock::time_point lastFlush_;
  bool failed_ = false;
  bool finished_ = false;
};

}  // namespace

std::unique_ptr<Console> MakeTerminalConsole(int fd, bool colours) {
  RestoreTerminalOnSignal(fd);
  return std::make_unique<TerminalConsole>(fd, colours);
}

}  // namespace kudo
