#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/screen/console.h"

namespace kudo {

// One character cell of the screen: a code page 437 byte and its colour.
struct ScreenCell {
  unsigned char ch = ' ';
  std::uint8_t colour = 7;
};

// One screen row, columns 1 to 80 at indexes 0 to 79.
using ScreenRow = std::array<ScreenCell, 80>;

// Receives what the screen model decides, to show it on a device. Rows and
// columns count from 1. Every hook has an empty default.
class ScreenOutput {
 public:
  virtual ~ScreenOutput() = default;
  virtual void OnHideCursor() {}
  // The cursor is about to move from `row` to column 1 of the next row (a
  // line end, a wrap, or an item that does not fit). `cells` is the row as
  // it finally stands. `scrolls` is true when `row` is the window's last row,
  // so the window scrolls up by one row right after this call.
  virtual void OnLineEnd(int /*row*/, const ScreenRow& /*cells*/, bool /*scrolls*/) {}
  // The cursor is about to jump away from `row` without a line end (a
  // clear, or the status window being set); `cells` is the row before it.
  virtual void OnRowLeft(int /*row*/, const ScreenRow& /*cells*/) {}
  // Rows top to bottom have just been cleared; the cursor is at (top, 1).
  virtual void OnClear(int /*top*/, int /*bottom*/) {}
  // The window has just been set to rows top to bottom; the cursor is at
  // (top, 1).
  virtual void OnSetWindow(int /*top*/, int /*bottom*/) {}
  // Characters were printed or the cursor moved within its row.
  virtual void OnChanged() {}
  // The program ends; the cursor is on `row`, whose cells are `cells`.
  // Called at most once.
  virtual void OnFinish(int /*row*/, const ScreenRow& /*cells*/) {}
};

// The 80x25 screen with the printing rules of the console:
// - a text item that does not fit in the rest of the row first moves to the
//   start of the next row, unless the cursor is in column 1; an item longer
//   than a row then wraps character by character;
// - a character printed in column 80 leaves the cursor on that row; the move
//   to the next row happens only when a further character is printed, and a
//   line end there moves down once;
// - a number item is the number text and one blank, as one item;
// - once the status window is set, output scrolls within rows 7 to 25 and
//   the rows above stay as they are; a clear then clears only the window.
// Every byte is a character: control codes are shown as their glyphs.
// The model is itself the console tests look at; an optional ScreenOutput
// shows the same screen on a device.
class ScreenModel : public Console {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;
  static constexpr int kWindowTop = 7;

  explicit ScreenModel(ScreenOutput* output = nullptr);

  void Clear() override;
  // Colours outside 0 to 15 keep their low four bits.
  void SetColour(int colour) override;
  void HideCursor() override;
  // Columns outside 1 to 80 are taken as the nearest of the two.
  void MoveToColumn(int column) override;
  void SetStatusWindow() override;
  void PrintText(std::string_view text) override;
  void PrintNumber(std::string_view numberText) override;
  void EndLine() override;
  void Finish() override;

  // The row's 80 characters (code page 437), trailing blanks included;
  // empty for a row outside 1 to 25.
  std::string Row(int row) const;
  // The row with trailing blanks removed.
  std::string RowTrimmed(int row) const;
  // The colour of a cell; -1 outside the screen.
  int ColourAt(int row, int column) const;
  // The cells of a row, 1 to 25.
  const ScreenRow& Cells(int row) const { return cells_[row - 1]; }
  int CursorRow() const { return row_; }
  // Column 80 while a wrap is pending after a character in column 80.
  int CursorColumn() const { return column_; }
  // True after a character in column 80, until the cursor moves.
  bool WrapPending() const { return pendingWrap_; }
  bool CursorHidden() const { return cursorHidden_; }
  int Colour() const { return colour_; }
  int WindowTop() const { return top_; }
  int WindowBottom() const { return bottom_; }

 private:
  void PutChar(unsigned char ch);
  void NextRow();
  void Changed();

  ScreenOutput* output_;
  std::array<ScreenRow, kRows> cells_{};
  int row_ = 1;
  int column_ = 1;
  bool pendingWrap_ = false;
  int colour_ = 7;
  int top_ = 1;
  int bottom_ = kRows;
  bool cursorHidden_ = false;
  bool finished_ = false;
};

// The console on a terminal: ANSI/VT sequences, code page 437 shown as
// UTF-8. With colours false (NO_COLOR), no colour sequences are written.
// Output is buffered and written in whole batches; a device that fails is
// given up on without stopping the run.
std::unique_ptr<Console> MakeTerminalConsole(int fd, bool colours);
// The console when output is not a terminal: each line written once, whole
// (never cut at 80 columns), as it finally stands, in UTF-8, without
// trailing blanks, no escapes (see WholeLineConsole).
std::unique_ptr<Console> MakePlainConsole(int fd);
// The console on standard output: the terminal's (colours as above) when
// standard output is a terminal, else the plain one.
std::unique_ptr<Console> MakeStandardConsole(bool colours);

}  // namespace kudo
