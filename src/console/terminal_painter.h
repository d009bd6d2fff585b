// Drawing the screen model on a terminal by difference: CP437 shown as
// UTF-8, the DOS colours as the terminal's sixteen, every cell at an
// absolute position, so that neither the terminal's scrolling nor its
// wrapping ever moves anything.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "console/screen.h"

namespace torva {

// The terminal's sequences the painter and the face both write.
inline constexpr std::string_view kAutowrapOff = "\x1b[?7l";
inline constexpr std::string_view kAutowrapOn = "\x1b[?7h";
inline constexpr std::string_view kReset = "\x1b[0m";
inline constexpr std::string_view kShowCursor = "\x1b[?25h";
std::string cursor_to(int row, int column);

// The SGR sequence for a DOS colour pair: "\x1b[0;<fg>;<bg>m", with ";5"
// before the "m" for a blinking foreground (16 to 31).
std::string dos_colour_sgr(int fg, int bg);

// Knows what the terminal shows (a shadow of the model) and writes only
// the difference.
class TerminalPainter {
 public:
  // Appends to `out` what makes the terminal show `screen`, the cursor
  // included.
  void paint(const Screen& screen, std::string& out);
  // The terminal shows something unknown (a child program drew on it): the
  // next paint clears it and draws every cell.
  void invalidate() { valid_ = false; }
  // The last row with something on it or the cursor after it, as shown.
  int last_used_row() const;

 private:
  using ShownRow = std::array<Cell, kColumns>;

  void clear(std::string& out);
  void paint_row(const Screen& screen, int row, std::string& out);
  // Rewriting the few unchanged cells between the cursor and `column`, on
  // the cursor's row, is shorter than a cursor move when they need no change
  // of colours.
  void close_gap(const ShownRow& shown, int row, int column, std::string& out);
  void draw(const Cell& cell, int row, int column, std::string& out);
  void move_to(int row, int column, std::string& out);
  bool pen_fits(const Cell& cell) const;
  void pen(const Cell& cell, std::string& out);

  std::array<ShownRow, kRows> shadow_{};
  bool valid_ = false;
  int cursor_row_ = 0, cursor_column_ = 0;  // 0: not known
  int pen_fg_ = -1, pen_bg_ = -1;           // -1: not known
  int shown_cursor_row_ = 1, shown_cursor_column_ = 1;
};

}  // namespace torva
