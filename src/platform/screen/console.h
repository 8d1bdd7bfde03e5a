#pragma once

#include <string_view>

namespace kudo {

// The 80-column, 25-row text screen the run reports on. Texts are code page
// 437 bytes. Rows and columns count from 1. Implementations apply the
// printing rules of the screen model (see ScreenModel) exactly.
class Console {
 public:
  virtual ~Console() = default;

  // Clears the current window (the whole screen until SetStatusWindow) and
  // puts the cursor in its first row, column 1.
  virtual void Clear() = 0;
  // Sets the foreground colour, 0 to 15, for everything printed after it.
  virtual void SetColour(int colour) = 0;
  virtual void HideCursor() = 0;
  // Moves the cursor to a column (1 to 80) of the current row.
  virtual void MoveToColumn(int column) = 0;
  // Restricts output to rows 7 to 25; the cursor goes to row 7, column 1.
  virtual void SetStatusWindow() = 0;
  // Prints a text item without a line end. An item that does not fit in the
  // rest of the row starts on the next row, unless the cursor is in column 1.
  virtual void PrintText(std::string_view text) = 0;
  // Prints a number item: the number text followed by one blank, as one item.
  virtual void PrintNumber(std::string_view numberText) = 0;
  // Ends the current line: the cursor goes to column 1 of the next row,
  // scrolling the window when it is on the window's last row.
  virtual void EndLine() = 0;
  // Called once when the program ends, by any path: gives the device back
  // in a usable state (cursor shown, attributes and scrolling reset) and
  // flushes anything still held.
  virtual void Finish() = 0;
};

}  // namespace kudo
