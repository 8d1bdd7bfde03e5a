/*
 * Keeps the text screen as a grid of cells with a cursor, a colour and a window of rows, and tells
 * an optional ScreenOutput about changes. Printing goes through PrintText to PutChar, and NextRow
 * does the wrapping and scrolling. Rows and columns count from 1 while cells_ counts from 0, hence
 * the "- 1" in the indexes.
 */
#include "platform/screen/screen_model.h"

#include <algorithm>
#include <string>

namespace kudo {

ScreenModel::ScreenModel(ScreenOutput* output) : output_(output) {}

void ScreenModel::Clear() {
  // The row is handed over before the fill; afterwards the output would see just blanks.
  if (output_ != nullptr) output_->OnRowLeft(row_, cells_[row_ - 1]);
  for (int r = top_; r <= bottom_; ++r) {
    cells_[r - 1].fill(ScreenCell{' ', static_cast<std::uint8_t>(colour_)});
  }
  row_ = top_;
  column_ = 1;
  pendingWrap_ = false;
  if (output_ != nullptr) output_->OnClear(top_, bottom_);
}

void ScreenModel::SetColour(int colour) { colour_ = colour & 0x0F; }

void ScreenModel::HideCursor() {
  cursorHidden_ = true;
  if (output_ != nullptr) output_->OnHideCursor();
}

void ScreenModel::MoveToColumn(int column) {
  column_ = std::clamp(column, 1, kColumns);
  // Moving the cursor cancels a wrap still due after column 80, so the next character lands in
  // this row.
  pendingWrap_ = false;
  Changed();
}

void ScreenModel::SetStatusWindow() {
  if (output_ != nullptr) output_->OnRowLeft(row_, cells_[row_ - 1]);
  top_ = kWindowTop;
  bottom_ = kRows;
  row_ = top_;
  column_ = 1;
  pendingWrap_ = false;
  if (output_ != nullptr) output_->OnSetWindow(top_, bottom_);
}

void ScreenModel::PrintText(std::string_view text) {
  if (text.empty()) return;
  // At column 75 the room is 80 - 75 + 1 = 6: six characters fill the row, seven start on the
  // next. With a wrap pending there is no room. An item longer than a whole row is still printed,
  // wrapping in PutChar.
  const std::size_t room = pendingWrap_ ? 0 : static_cast<std::size_t>(kColumns - column_ + 1);
  const bool atRowStart = column_ == 1 && !pendingWrap_;
  if (text.size() > room && !atRowStart) NextRow();
  for (char ch : text) PutChar(static_cast<unsigned char>(ch));
  Changed();
}

void ScreenModel::PrintNumber(std::string_view numberText) {
  std::string item(numberText);
  item += ' ';
  PrintText(item);
}

// A row filled to column 80 is ended just once: NextRow clears the pending wrap, so no blank row
// follows.
void ScreenModel::EndLine() { NextRow(); }

void ScreenModel::Finish() {
  if (finished_) return;
  finished_ = true;
  if (output_ != nullptr) output_->OnFinish(row_, cells_[row_ - 1]);
}

std::string ScreenModel::Row(int row) const {
  if (row < 1 || row > kRows) return {};
  std::string text(kColumns, ' ');
  for (int c = 0; c < kColumns; ++c) text[c] = static_cast<char>(cells_[row - 1][c].ch);
  return text;
}

std::string ScreenModel::RowTrimmed(int row) const {
  std::string text = Row(row);
  // For a blank row the search gives npos, and npos + 1 is 0, so the whole text is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

int ScreenModel::ColourAt(int row, int column) const {
  if (row < 1 || row > kRows || column < 1 || column > kColumns) return -1;
  return cells_[row - 1][column - 1].colour;
}

void ScreenModel::PutChar(unsigned char ch) {
  if (pendingWrap_) NextRow();
  cells_[row_ - 1][column_ - 1] = ScreenCell{ch, static_cast<std::uint8_t>(colour_)};
  if (column_ == kColumns) {
    // The cursor stays at column 80 and the wrap waits for the next character, so filling the
    // window's last cell does not scroll by itself.
    pendingWrap_ = true;
  } else {
    ++column_;
  }
}

// Moves to column 1 of the next row, scrolling the window (and only the
// window) up by one row when the cursor is on its last row.
void ScreenModel::NextRow() {
  const bool scrolls = row_ == bottom_;
  // The output gets the finished row before scrolling overwrites it.
  if (output_ != nullptr) output_->OnLineEnd(row_, cells_[row_ - 1], scrolls);
  if (scrolls) {
    // cells_[r] is row r + 1, so each row takes the one below it; rows above top_ stay put.
    for (int r = top_; r < bottom_; ++r) cells_[r - 1] = cells_[r];
    cells_[bottom_ - 1].fill(ScreenCell{' ', static_cast<std::uint8_t>(colour_)});
  } else {
    ++row_;
  }
  column_ = 1;
  pendingWrap_ = false;
}

void ScreenModel::Changed() {
  if (output_ != nullptr) output_->OnChanged();
}

}  // namespace kudo
