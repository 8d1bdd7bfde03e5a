#include "platform/screen/whole_line_console.h"

#include <algorithm>

namespace kudo {

void WholeLineConsole::MoveToColumn(int column) { column_ = std::clamp(column, 1, kColumns); }

void WholeLineConsole::PrintText(std::string_view text) {
  if (text.empty()) return;
  const int room = std::max(0, kColumns - column_ + 1);
  if (text.size() > static_cast<std::size_t>(room) && column_ != 1) EndLine();
  const std::size_t at = static_cast<std::size_t>(column_ - 1);
  if (line_.size() < at) line_.resize(at, ' ');
  line_.replace(at, std::min(text.size(), line_.size() - at), text);
  column_ += static_cast<int>(text.size());
}

void WholeLineConsole::PrintNumber(std::string_view numberText) {
  std::string item(numberText);
  item += ' ';
  PrintText(item);
}

void WholeLineConsole::EndLine() {
  Emit();
  line_.clear();
  column_ = 1;
}

void WholeLineConsole::Finish() {
  if (finished_) return;
  LeaveLine();
  finished_ = true;
}

void WholeLineConsole::Emit() {
  if (finished_) return;
  const std::size_t end = line_.find_last_not_of(' ');
  WriteLine(end == std::string::npos ? std::string_view() : std::string_view(line_).substr(0, end + 1));
}

// The cursor jumps away from its line without a line end: a line that
// holds text is written, so that nothing printed is lost.
void WholeLineConsole::LeaveLine() {
  if (line_.find_first_not_of(' ') != std::string::npos) Emit();
  line_.clear();
  column_ = 1;
}

}  // namespace kudo
