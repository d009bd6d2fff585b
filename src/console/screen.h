// The 80 by 25 text screen every mode draws on: one CP437 byte and a colour
// pair per cell, one cursor, the current colours, wrap at column 80 and a
// scrolling area of rows 1 to 24.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace torva {

constexpr int kRows = 25;
constexpr int kColumns = 80;
constexpr int kScrollRows = 24;

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t fg = 7;  // 0 to 31; 16 and up blink
  std::uint8_t bg = 0;  // 0 to 7
  bool operator==(const Cell&) const = default;
};

class Screen {
 public:
  Screen();

  // Rows and columns count from 1.
  const Cell& cell(int row, int column) const;
  int row() const { return row_; }
  // 81 after a text that filled column 80: the wrap waits for the next
  // character, so a line of exactly 80 is followed by one line end, not two.
  int column() const { return column_; }
  int foreground() const { return fg_; }
  int background() const { return bg_; }
  // Bumped by every scroll, so a face can tell a moved screen from a changed one.
  std::uint64_t scrolls() const { return scrolls_; }

  void clear();
  void set_colour(int fg, int bg);
  void move_cursor(int row, int column);
  // Writes bytes at the cursor in the current colours, wrapping at column 80.
  void put_text(std::string_view cp437);
  // Cursor to column 1 of the next row, scrolling rows 2 to 24 up on row 24.
  void line_end();
  // The cursor waits at the start of row 24, which is blank in the current
  // colours: from here each line end scrolls, and the screen shows only
  // the last rows printed.
  bool scrolling_at_foot() const;
  // Counts rows that were printed and scrolled off without being put on
  // the screen (a face never saw them either).
  void scrolled_unseen(std::uint64_t rows) { scrolls_ += rows; }
  // The text of a row without trailing blanks, for tests and diagnostics.
  std::string row_text(int row) const;

 private:
  void scroll_up();
  Cell& at(int row, int column);

  // Rows 1 to 24 are kept as a ring so that a scroll costs one row, not 24;
  // row 25 sits outside the ring.
  std::array<std::array<Cell, kColumns>, kRows> rows_{};
  std::array<Cell, kColumns> blank_row_{};  // a scrolled-in row, copied whole
  int top_ = 0;                             // ring index of row 1
  int row_ = 1, column_ = 1;
  int fg_ = 7, bg_ = 0;
  std::uint64_t scrolls_ = 0;
};

}  // namespace torva
