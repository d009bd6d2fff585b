/*
 * Turns a screen into escape sequences for the cells that differ from a shadow of what the
 * terminal shows. For each such cell, paint_row first tries to cross a short gap by rewriting it,
 * then draw moves the cursor, sets the colours and writes the glyph, leaving out a move or colour
 * change that is not needed. This relies on the tracked cursor and pen matching the terminal, so
 * the output has to reach it whole and in order.
 */
#include "console/terminal_painter.h"

#include <algorithm>

#include "base/cp437.h"
#include "console/colours.h"

namespace torva {

namespace {

// Rewriting this many unchanged cells is shorter than a cursor move.
constexpr int kLongestGap = 3;

// CP437 shows 0 and 0xFF as empty cells, just like a space.
bool blank(std::uint8_t ch) { return ch == ' ' || ch == 0 || ch == 0xFF; }

}  // namespace

std::string cursor_to(int row, int column) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

std::string dos_colour_sgr(int fg, int bg) {
  int foreground = ((fg & 8) ? 90 : 30) + ansi_colour_of_dos(fg);
  int background = 40 + ansi_colour_of_dos(bg);
  // The leading 0 resets all attributes, so blink from the previous pen does not carry over.
  std::string sgr = "\x1b[0;" + std::to_string(foreground) + ";" + std::to_string(background);
  if (fg & 16) sgr += ";5";
  return sgr + "m";
}

void TerminalPainter::move_to(int row, int column, std::string& out) {
  if (row == cursor_row_ && column == cursor_column_) return;
  out += cursor_to(row, column);
  cursor_row_ = row;
  cursor_column_ = column;
}

bool TerminalPainter::pen_fits(const Cell& cell) const {
  // A blank shows only its background, so its foreground need not match.
  return cell.bg == pen_bg_ && (cell.fg == pen_fg_ || blank(cell.ch));
}

void TerminalPainter::pen(const Cell& cell, std::string& out) {
  if (pen_fits(cell)) return;
  out += dos_colour_sgr(cell.fg, cell.bg);
  pen_fg_ = cell.fg;
  pen_bg_ = cell.bg;
}

void TerminalPainter::clear(std::string& out) {
  // Cleared on the black of DOS, not the terminal's own background.
  out += dos_colour_sgr(7, 0);
  out += "\x1b[H\x1b[2J";
  cursor_row_ = 1;
  cursor_column_ = 1;
  pen_fg_ = 7;
  pen_bg_ = 0;
}

void TerminalPainter::close_gap(const ShownRow& shown, int row, int column, std::string& out) {
  // With the cursor at column 10, a change at 13 rewrites columns 10 to 12, while one at 14 takes
  // a cursor move. Column 0 means the position is unknown, so no gap can be crossed.
  if (row != cursor_row_ || cursor_column_ < 1 || cursor_column_ >= column || column - cursor_column_ > kLongestGap)
    return;
  for (int c = cursor_column_; c < column; ++c) {
    // One cell that needs another pen rules the gap out, before anything has been written.
    if (!pen_fits(shown[static_cast<size_t>(c - 1)])) return;
  }
  for (int c = cursor_column_; c < column; ++c) out += cp437_glyph(shown[static_cast<size_t>(c - 1)].ch);
  cursor_column_ = column;
}

void TerminalPainter::draw(const Cell& cell, int row, int column, std::string& out) {
  move_to(row, column, out);
  pen(cell, out);
  out += cp437_glyph(cell.ch);
  // With autowrap off the cursor stays on column 80; do not count on it.
  cursor_column_ = column < kColumns ? column + 1 : 0;
}

void TerminalPainter::paint_row(const Screen& screen, int row, std::string& out) {
  ShownRow& shown = shadow_[static_cast<size_t>(row - 1)];
  for (int column = 1; column <= kColumns; ++column) {
    const Cell& cell = screen.cell(row, column);
    Cell& old = shown[static_cast<size_t>(column - 1)];
    // After a clear the terminal holds blanks on the default pen.
    const bool shown_already = valid_ ? old == cell : (cell.ch == ' ' && cell.bg == 0);
    if (!shown_already) {
      close_gap(shown, row, column, out);
      draw(cell, row, column, out);
    }
    // Stored even when nothing was drawn: after a clear the shadow still holds old cells, and it
    // must equal the screen before paint marks it valid.
    old = cell;
  }
}

void TerminalPainter::paint(const Screen& screen, std::string& out) {
  if (!valid_) clear(out);
  for (int row = 1; row <= kRows; ++row) paint_row(screen, row, out);
  valid_ = true;
  shown_cursor_row_ = screen.row();
  // Column 81, a wrap still waiting, is shown at column 80.
  shown_cursor_column_ = std::min(screen.column(), kColumns);
  move_to(shown_cursor_row_, shown_cursor_column_, out);
}

int TerminalPainter::last_used_row() const {
  // A cursor in column 1 has not used its row: at row 5 the count starts from 4, at row 5 column 7
  // from 5. Rows below that still count if they hold text or a coloured background.
  int last = shown_cursor_row_ - (shown_cursor_column_ == 1 ? 1 : 0);
  for (int row = kRows; row > last; --row) {
    const auto& shown = shadow_[static_cast<size_t>(row - 1)];
    bool used = std::any_of(shown.begin(), shown.end(), [](const Cell& c) { return !blank(c.ch) || c.bg != 0; });
    if (used) return row;
  }
  return last;
}

}  // namespace torva
