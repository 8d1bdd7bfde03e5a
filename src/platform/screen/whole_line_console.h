#pragma once

#include <string>
#include <string_view>

#include "platform/screen/console.h"

namespace kudo {

// The console as a stream of whole lines, for output that is no terminal
// (a pipe, a file, cron mail, the journal), on any system. The screen's
// rules decide where a line ends: a line end; a clear or the window being
// set, when the line holds text; an item that does not fit in the rest of
// the 80 columns, which starts a new line unless the line is still empty.
// But a line is never cut: an item longer than the rest of the row stays
// whole on its line, however long. Column moves overwrite, so progress
// marks leave only their final text. Colours and the cursor are not shown.
class WholeLineConsole : public Console {
 public:
  static constexpr int kColumns = 80;

  void Clear() override { LeaveLine(); }
  void SetColour(int /*colour*/) override {}
  void HideCursor() override {}
  // Columns outside 1 to 80 are taken as the nearest of the two.
  void MoveToColumn(int column) override;
  void SetStatusWindow() override { LeaveLine(); }
  void PrintText(std::string_view text) override;
  void PrintNumber(std::string_view numberText) override;
  void EndLine() override;
  void Finish() override;

 protected:
  // Receives each line once, as it finally stands: code page 437 bytes,
  // trailing blanks removed, without a line end. Not called after Finish.
  virtual void WriteLine(std::string_view cp437) = 0;

 private:
  void Emit();
  void LeaveLine();

  std::string line_;  // the current line, as far as printed
  int column_ = 1;    // the cursor, counted from 1; past 80 after a long item
  bool finished_ = false;
};

}  // namespace kudo
