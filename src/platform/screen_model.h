#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/console.h"

namespace kudo {

// One character cell of the screen: a code page 437 byte and its colour.
struct ScreenCell {
  unsigned char ch = ' ';
  std::uint8_t colour = 7;
};

// Receives what the screen model decides, to show it on a device.
// Rows and columns count from 1.
class ScreenOutput {
 public:
  virtual ~ScreenOutput() = default;
  virtual void OnClearScreen() {}
  virtual void OnClearWindow(int /*top*/, int /*bottom*/) {}
  virtual void OnSetWindow(int /*top*/, int /*bottom*/) {}
  virtual void OnHideCursor() {}
  // A character was put at (row, column) in colour.
  virtual void OnPut(int /*row*/, int /*column*/, unsigned char /*ch*/, int /*colour*/) {}
  // The cursor left `row` for good (line end, wrap or scroll); `cells` is the
  // row as it finally stands.
  virtual void OnRowDone(int /*row*/, const std::array<ScreenCell, 80>& /*cells*/) {}
  // The cursor moved to (row, column) by a line end or a wrap.
  virtual void OnNewLine(int /*row*/, bool /*scrolled*/) {}
  virtual void OnMoveToColumn(int /*row*/, int /*column*/) {}
  // The program ends; `row`/`column` is the cursor, `cells` its row.
  virtual void OnFinish(int /*row*/, int /*column*/, const std::array<ScreenCell, 80>& /*cells*/) {}
};

// The 80x25 screen with the printing rules of the console:
// - a text item that does not fit in the rest of the row first moves to the
//   start of the next row, unless the cursor is in column 1;
// - a character printed in column 80 leaves the cursor on that row; the move
//   to the next row happens only when a further character is printed;
// - a number item is the number text and one blank, as one item;
// - once the status window is set, output scrolls within rows 7 to 25 and
//   the rows above stay as they are.
// The model is itself the console tests look at; an optional ScreenOutput
// shows the same screen on a device.
class ScreenModel : public Console {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;

  explicit ScreenModel(ScreenOutput* output = nullptr);

  void Clear() override;
  void SetColour(int colour) override;
  void HideCursor() override;
  void MoveToColumn(int column) override;
  void SetStatusWindow() override;
  void PrintText(std::string_view text) override;
  void PrintNumber(std::string_view numberText) override;
  void EndLine() override;
  void Finish() override;

  // The row's 80 characters (code page 437), trailing blanks included.
  std::string Row(int row) const;
  // The row with trailing blanks removed.
  std::string RowTrimmed(int row) const;
  int ColourAt(int row, int column) const;
  int CursorRow() const { return row_; }
  int CursorColumn() const { return column_; }
  bool CursorHidden() const { return cursorHidden_; }
  int Colour() const { return colour_; }
  int WindowTop() const { return top_; }

 private:
  void PutChar(unsigned char ch);
  void NextRow();

  ScreenOutput* output_;
  std::array<std::array<ScreenCell, kColumns>, kRows> cells_{};
  int row_ = 1;
  int column_ = 1;
  bool pendingWrap_ = false;
  int colour_ = 7;
  int top_ = 1;
  int bottom_ = kRows;
  bool cursorHidden_ = false;
};

// The console on a terminal: ANSI/VT sequences, code page 437 shown as
// UTF-8. With colours false (NO_COLOR), no colour sequences are written.
std::unique_ptr<Console> MakeTerminalConsole(int fd, bool colours);
// The console when output is not a terminal: each screen row written once,
// as it finally stands, in UTF-8, without trailing blanks, no escapes.
std::unique_ptr<Console> MakePlainConsole(int fd);

}  // namespace kudo
