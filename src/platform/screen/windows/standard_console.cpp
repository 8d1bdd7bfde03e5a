#include <windows.h>

#include <array>
#include <memory>

#include "platform/screen/cp437.h"
#include "platform/screen/model_console.h"
#include "platform/screen/screen_model.h"
#include "platform/screen/terminal_signals.h"
#include "platform/screen/windows/console_restore.h"

namespace kudo {

namespace {

// The terminal console on a Windows console that takes virtual-terminal
// sequences (Windows 10 and later, Windows Terminal, Wine): its glyphs go
// as UTF-16 (WriteAll writes a console so), and the console's mode is
// given back at the end.
class VirtualTerminalConsole final : public Console {
 public:
  explicit VirtualTerminalConsole(std::unique_ptr<Console> terminal) : terminal_(std::move(terminal)) {}
  ~VirtualTerminalConsole() override { GiveConsoleBack(); }

  void Clear() override { terminal_->Clear(); }
  void SetColour(int colour) override { terminal_->SetColour(colour); }
  void HideCursor() override { terminal_->HideCursor(); }
  void MoveToColumn(int column) override { terminal_->MoveToColumn(column); }
  void SetStatusWindow() override { terminal_->SetStatusWindow(); }
  void PrintText(std::string_view text) override { terminal_->PrintText(text); }
  void PrintNumber(std::string_view numberText) override { terminal_->PrintNumber(numberText); }
  void EndLine() override { terminal_->EndLine(); }
  void Finish() override {
    terminal_->Finish();
    GiveConsoleBack();
  }

 private:
  std::unique_ptr<Console> terminal_;
};

// The screen model drawn straight into an older console's screen buffer,
// cell by cell with its text attribute (the DOS colour numbers are the
// console's: 1 blue, 2 green, 4 red, 8 bright), its 25 rows from the top
// of the visible window. Without colours every cell keeps the console's
// own attribute. Only the cells that changed are written again.
class AttributeConsole final : public ModelConsole {
 public:
  AttributeConsole(HANDLE output, bool colours) : output_(output), colours_(colours) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(output_, &info)) {
      top_ = info.srWindow.Top;
      left_ = info.srWindow.Left;
      plain_ = info.wAttributes;
    }
  }
  ~AttributeConsole() override { GiveConsoleBack(); }

 private:
  void OnHideCursor() override {
    CONSOLE_CURSOR_INFO cursor;
    if (GetConsoleCursorInfo(output_, &cursor)) {
      cursor.bVisible = FALSE;
      SetConsoleCursorInfo(output_, &cursor);
    }
  }
  void OnLineEnd(int, const ScreenRow&, bool) override { Draw(); }
  void OnClear(int, int) override { Draw(); }
  void OnSetWindow(int, int) override { Draw(); }
  void OnChanged() override { Draw(); }
  void OnFinish(int row, const ScreenRow& cells) override {
    Draw();
    bool blank = true;
    for (const ScreenCell& cell : cells) blank = blank && (cell.ch == ' ' || cell.ch == 0);
    PlaceCursor(blank ? row : row + 1, 1);
    CONSOLE_CURSOR_INFO cursor;
    if (GetConsoleCursorInfo(output_, &cursor)) {
      cursor.bVisible = TRUE;
      SetConsoleCursorInfo(output_, &cursor);
    }
    GiveConsoleBack();
  }

  static bool Same(const ScreenRow& a, const ScreenRow& b) {
    for (int c = 0; c < ScreenModel::kColumns; ++c) {
      if (a[c].ch != b[c].ch || a[c].colour != b[c].colour) return false;
    }
    return true;
  }

  WORD AttributeOf(const ScreenCell& cell) const {
    if (!colours_) return plain_;
    return static_cast<WORD>((plain_ & 0xF0) | (cell.colour & 0x0F));
  }

  void Draw() {
    for (int r = 1; r <= ScreenModel::kRows; ++r) {
      const ScreenRow& want = model_.Cells(r);
      ScreenRow& have = shown_[r - 1];
      if (drawn_ && Same(want, have)) continue;
      std::array<CHAR_INFO, ScreenModel::kColumns> line{};
      for (int c = 0; c < ScreenModel::kColumns; ++c) {
        const unsigned char ch = want[c].ch == 0 ? ' ' : want[c].ch;
        line[c].Char.UnicodeChar = static_cast<WCHAR>(Cp437ToCodePoint(ch));
        line[c].Attributes = AttributeOf(want[c]);
      }
      const SHORT y = static_cast<SHORT>(top_ + r - 1);
      SMALL_RECT area{left_, y, static_cast<SHORT>(left_ + ScreenModel::kColumns - 1), y};
      WriteConsoleOutputW(output_, line.data(), COORD{ScreenModel::kColumns, 1}, COORD{0, 0}, &area);
      have = want;
    }
    drawn_ = true;
    PlaceCursor(model_.CursorRow(), model_.CursorColumn());
  }

  void PlaceCursor(int row, int column) {
    SetConsoleCursorPosition(output_, COORD{static_cast<SHORT>(left_ + column - 1),
                                            static_cast<SHORT>(top_ + row - 1)});
  }

  HANDLE output_;
  bool colours_;
  SHORT top_ = 0;
  SHORT left_ = 0;
  WORD plain_ = 0x07;
  bool drawn_ = false;
  std::array<ScreenRow, ScreenModel::kRows> shown_{};
};

}  // namespace

// Standard output redirected (a file, a pipe, NUL) gets the plain console:
// whole lines, no escapes.
std::unique_ptr<Console> MakeStandardConsole(bool colours) {
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (GetConsoleMode(output, &mode) == 0) return MakePlainConsole(1);
  RememberConsole();
  if (SetConsoleMode(output, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
    return std::make_unique<VirtualTerminalConsole>(MakeTerminalConsole(1, colours));
  }
  SetConsoleMode(output, mode);
  RestoreTerminalOnSignal(-1);
  return std::make_unique<AttributeConsole>(output, colours);
}

}  // namespace kudo
