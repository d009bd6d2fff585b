#include "console/screen.h"

#include <algorithm>
#include <string>

namespace torva {

Screen::Screen() { clear(); }

Cell& Screen::at(int row, int column) {
  int index = row == kRows ? kRows - 1 : (top_ + row - 1) % kScrollRows;
  return rows_[static_cast<size_t>(index)][static_cast<size_t>(column - 1)];
}

const Cell& Screen::cell(int row, int column) const { return const_cast<Screen*>(this)->at(row, column); }

void Screen::clear() {
  Cell blank{' ', static_cast<std::uint8_t>(fg_), static_cast<std::uint8_t>(bg_)};
  for (auto& r : rows_) r.fill(blank);
  top_ = 0;
  row_ = 1;
  column_ = 1;
}

void Screen::set_colour(int fg, int bg) {
  fg_ = fg & 31;
  bg_ = bg & 7;
}

void Screen::move_cursor(int row, int column) {
  row_ = row < 1 ? 1 : row > kRows ? kRows : row;
  column_ = column < 1 ? 1 : column > kColumns ? kColumns : column;
}

void Screen::put_text(std::string_view cp437) {
  const auto fg = static_cast<std::uint8_t>(fg_), bg = static_cast<std::uint8_t>(bg_);
  size_t i = 0;
  while (i < cp437.size()) {
    if (column_ > kColumns) line_end();
    // As much of the text as fits on this row, in one go.
    Cell* cells = &at(row_, column_);
    size_t n = std::min(static_cast<size_t>(kColumns - column_ + 1), cp437.size() - i);
    for (size_t k = 0; k < n; ++k) cells[k] = Cell{static_cast<std::uint8_t>(cp437[i + k]), fg, bg};
    column_ += static_cast<int>(n);
    i += n;
  }
  // A text that ends exactly at column 80 leaves the cursor waiting to wrap:
  // the next character (not a line end) goes to the next row.
}

void Screen::line_end() {
  column_ = 1;
  if (row_ == kScrollRows) {
    scroll_up();
  } else if (row_ < kRows) {
    ++row_;
  }
}

void Screen::scroll_up() {
  // Row 1 is lost, rows 2 to 24 move up; the new row 24 is blank.
  top_ = (top_ + 1) % kScrollRows;
  Cell blank{' ', static_cast<std::uint8_t>(fg_), static_cast<std::uint8_t>(bg_)};
  if (!(blank_row_[0] == blank)) blank_row_.fill(blank);
  rows_[static_cast<size_t>((top_ + kScrollRows - 1) % kScrollRows)] = blank_row_;
  ++scrolls_;
}

bool Screen::scrolling_at_foot() const {
  if (row_ != kScrollRows || column_ != 1) return false;
  const Cell blank{' ', static_cast<std::uint8_t>(fg_), static_cast<std::uint8_t>(bg_)};
  for (int c = 1; c <= kColumns; ++c)
    if (!(cell(kScrollRows, c) == blank)) return false;
  return true;
}

std::string Screen::row_text(int row) const {
  std::string text;
  for (int c = 1; c <= kColumns; ++c) text += static_cast<char>(cell(row, c).ch);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace torva
