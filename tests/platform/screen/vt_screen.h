/*
 * Turns a byte stream into a grid of cells and a cursor. Feed looks at the byte at its index and
 * either handles a control byte itself or passes the index to Escape or Utf8, which return the
 * index to go on from. Text ends in Put, which with LineFeed shares the cursor, the scrolling
 * region and the pending wrap. State carries over between Feed calls, but a sequence or character
 * must be whole within one call, or it is recorded as unknown. Rows and columns count from 1.
 */
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen/cp437.h"

namespace kudo::test {

// A small VT terminal for replaying the terminal console's output: it knows
// the sequences a terminal of that kind honours (CUP, CHA, DECSTBM, ED, SGR
// foreground, cursor visibility, CR, LF and UTF-8 text with autowrap at its
// own width) and records anything else in `unknown`, so a test can rebuild
// the screen a real terminal would show.
class VtScreen {
 public:
  struct Cell {
    char32_t ch = U' ';
    int sgr = -1;  // the SGR foreground code, -1 for the default
  };

  VtScreen(int width, int height)
      : width_(width), height_(height), bottom_(height),
        cells_(static_cast<std::size_t>(width * height)) {}

  void Feed(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
      const auto b = static_cast<unsigned char>(bytes[i]);
      if (b == 0x1B) {
        i = Escape(bytes, i);
      } else if (b == '\r') {
        column_ = 1;
        pending_ = false;
        ++i;
      } else if (b == '\n') {
        LineFeed();
        // A wrap left pending would take the next character down a second row.
        pending_ = false;
        ++i;
      } else if (b < 0x20 || b == 0x7F) {
        unknown.push_back(std::string(1, static_cast<char>(b)));
        ++i;
      } else {
        i = Utf8(bytes, i);
      }
    }
  }

  // No range check: both arguments must lie on the screen. With width 80, row 2 column 1 is cell
  // 80.
  const Cell& At(int row, int column) const {
    return cells_[static_cast<std::size_t>((row - 1) * width_ + (column - 1))];
  }
  // Columns `from` to `to` of a row as UTF-8.
  std::string Text(int row, int from, int to) const {
    std::string out;
    for (int c = from; c <= to; ++c) AppendUtf8(out, At(row, c).ch);
    return out;
  }
  int width() const { return width_; }
  int height() const { return height_; }
  int row() const { return row_; }
  int column() const { return column_; }
  int top() const { return top_; }
  int bottom() const { return bottom_; }
  int sgr() const { return sgr_; }
  bool cursorVisible() const { return cursorVisible_; }

  // Sequences and control bytes this terminal does not know.
  std::vector<std::string> unknown;

 private:
  Cell& CellAt(int row, int column) {
    return cells_[static_cast<std::size_t>((row - 1) * width_ + (column - 1))];
  }

  // Scrolls only on the region's last row, where the rows from top_ to bottom_ shift up and a row
  // of default cells comes in; rows outside stay put. On the terminal's last row below the region
  // nothing moves.
  void LineFeed() {
    if (row_ == bottom_) {
      for (int r = top_; r < bottom_; ++r) {
        for (int c = 1; c <= width_; ++c) CellAt(r, c) = CellAt(r + 1, c);
      }
      for (int c = 1; c <= width_; ++c) CellAt(bottom_, c) = Cell{};
    } else if (row_ < height_) {
      ++row_;
    }
  }

  // The wrap is delayed: a character in the last column leaves the cursor there, and only the next
  // one moves to column 1 of a new row, scrolling if needed. This is why a full last row alone
  // does not scroll the screen.
  void Put(char32_t ch) {
    if (pending_) {
      column_ = 1;
      LineFeed();
      pending_ = false;
    }
    CellAt(row_, column_) = Cell{ch, sgr_};
    if (column_ == width_) {
      pending_ = true;
    } else {
      ++column_;
    }
  }

  std::size_t Utf8(std::string_view bytes, std::size_t i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    // The mask keeps the lead byte's payload bits: E2 94 80 has extra 2 and mask 0x0F, giving 2,
    // then 0x94, then 0x2500.
    char32_t cp = extra == 0 ? b : b & (0x3F >> extra);
    if (b >= 0x80 && extra == 0) unknown.push_back("bad UTF-8");
    for (int k = 1; k <= extra; ++k) {
      if (i + k >= bytes.size() || (static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) {
        unknown.push_back("bad UTF-8");
        // The byte that broke the character is read afresh, and nothing is put.
        return i + k;
      }
      cp = (cp << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
    }
    Put(cp);
    return i + 1 + extra;
  }

  std::size_t Escape(std::string_view bytes, std::size_t i) {
    if (i + 1 >= bytes.size() || bytes[i + 1] != '[') {
      unknown.push_back("ESC");
      return i + 1;
    }
    std::size_t j = i + 2;
    bool privateMode = j < bytes.size() && bytes[j] == '?';
    if (privateMode) ++j;
    std::vector<int> params;
    std::string digits;
    while (j < bytes.size() && ((bytes[j] >= '0' && bytes[j] <= '9') || bytes[j] == ';')) {
      if (bytes[j] == ';') {
        // An empty parameter counts as 0, which param() below turns into the default: "ESC[;5H"
        // goes to row 1, column 5.
        params.push_back(digits.empty() ? 0 : std::stoi(digits));
        digits.clear();
      } else {
        digits += bytes[j];
      }
      ++j;
    }
    if (!digits.empty()) params.push_back(std::stoi(digits));
    if (j >= bytes.size()) {
      unknown.push_back("cut sequence");
      return j;
    }
    const char final = bytes[j];
    const std::string whole(bytes.substr(i, j - i + 1));
    auto param = [&](std::size_t k, int fallback) {
      return k < params.size() && params[k] != 0 ? params[k] : fallback;
    };
    if (privateMode) {
      if (params == std::vector<int>{25} && (final == 'l' || final == 'h')) {
        cursorVisible_ = final == 'h';
      } else {
        unknown.push_back(whole);
      }
    } else if (final == 'H') {
      row_ = std::clamp(param(0, 1), 1, height_);
      column_ = std::clamp(param(1, 1), 1, width_);
      pending_ = false;
    } else if (final == 'G') {
      column_ = std::clamp(param(0, 1), 1, width_);
      pending_ = false;
    } else if (final == 'r') {
      const int top = param(0, 1);
      const int bottom = std::min(param(1, height_), height_);
      // A region of fewer than two rows is ignored, but the cursor goes home either way.
      if (top < bottom) {
        top_ = top;
        bottom_ = bottom;
      }
      row_ = 1;
      column_ = 1;
      pending_ = false;
    } else if (final == 'J') {
      const int mode = params.empty() ? 0 : params[0];
      for (int r = 1; r <= height_; ++r) {
        for (int c = 1; c <= width_; ++c) {
          // Mode 0 clears from the cursor on, its own cell included; neither mode 0 nor mode 2
          // heeds the scrolling region or moves the cursor.
          const bool after = r > row_ || (r == row_ && c >= column_);
          if (mode == 2 || (mode == 0 && after)) CellAt(r, c) = Cell{};
        }
      }
    } else if (final == 'm') {
      if (params.empty()) params.push_back(0);
      for (int p : params) {
        if (p == 0) {
          sgr_ = -1;
        } else if ((p >= 30 && p <= 37) || (p >= 90 && p <= 97)) {
          sgr_ = p;
        } else {
          unknown.push_back(whole);
        }
      }
    } else {
      unknown.push_back(whole);
    }
    return j + 1;
  }

  int width_;
  int height_;
  int row_ = 1;
  int column_ = 1;
  bool pending_ = false;
  int top_ = 1;
  int bottom_;
  int sgr_ = -1;
  bool cursorVisible_ = true;
  std::vector<Cell> cells_;
};

}  // namespace kudo::test
