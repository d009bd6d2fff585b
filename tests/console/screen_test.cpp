/*
 * Checks how a 25 by 80 text screen wraps, scrolls, colours and clears. Each test drives a fresh
 * Screen with text, line ends and cursor moves, then reads back rows, cells and the cursor
 * position, all counted from 1. Rows 1 to 24 scroll together, while row 25 stays outside the
 * scrolling.
 */
#include "console/screen.h"

#include <gtest/gtest.h>

#include <string>

namespace torva {
namespace {

// Rows 1 to 24 hold "row 1" to "row 24"; the cursor is left on row 24.
void fill_scroll_area(Screen& screen) {
  for (int r = 1; r <= 24; ++r) {
    // Placing each row by cursor move, not by line end, keeps row 24 from scrolling "row 1" away.
    screen.move_cursor(r, 1);
    screen.put_text("row " + std::to_string(r));
  }
}

TEST(ScreenWrap, TextWrapsAtColumn80) {
  Screen screen;
  screen.put_text(std::string(80, 'a'));
  EXPECT_EQ(screen.row_text(1), std::string(80, 'a'));
  EXPECT_EQ(screen.row_text(2), "");
  // The 81st character makes the wrap happen: "bcd" fills columns 1 to 3 of row 2, leaving the
  // cursor at column 4.
  screen.put_text("bcd");
  EXPECT_EQ(screen.row_text(2), "bcd");
  EXPECT_EQ(screen.row(), 2);
  EXPECT_EQ(screen.column(), 4);
}

TEST(ScreenWrap, ALineOfExactly80EndsOnce) {
  Screen screen;
  screen.put_text(std::string(80, 'a'));
  // The wrap is still pending after 80 characters, so this line end moves down one row only; an
  // early wrap would put "next" on row 3.
  screen.line_end();
  screen.put_text("next");
  EXPECT_EQ(screen.row_text(2), "next");
}

TEST(ScreenScroll, LineEndOnRow24MovesRows2To24Up) {
  Screen screen;
  fill_scroll_area(screen);
  screen.move_cursor(25, 1);
  screen.put_text("status");
  // Back from row 25, where a line end would not scroll; starting at column 10 shows the return to
  // column 1.
  screen.move_cursor(24, 10);
  screen.line_end();
  for (int r = 1; r <= 23; ++r) EXPECT_EQ(screen.row_text(r), "row " + std::to_string(r + 1));
  EXPECT_EQ(screen.row_text(24), "");
  EXPECT_EQ(screen.row_text(25), "status");
  EXPECT_EQ(screen.row(), 24);
  EXPECT_EQ(screen.column(), 1);
}

TEST(ScreenScroll, WrapPastColumn80OnRow24Scrolls) {
  Screen screen;
  fill_scroll_area(screen);
  screen.move_cursor(24, 1);
  screen.put_text(std::string(80, 'x'));
  EXPECT_EQ(screen.row_text(1), "row 1");  // nothing moves until the 81st character
  // "y" wraps and scrolls, lifting the x row to 23; "z" takes column 2, so the cursor ends at 3.
  screen.put_text("yz");
  EXPECT_EQ(screen.row_text(1), "row 2");
  EXPECT_EQ(screen.row_text(23), std::string(80, 'x'));
  EXPECT_EQ(screen.row_text(24), "yz");
  EXPECT_EQ(screen.row(), 24);
  EXPECT_EQ(screen.column(), 3);
}

TEST(ScreenScroll, LineEndsBelowRow24NeverScroll) {
  Screen screen;
  fill_scroll_area(screen);
  screen.move_cursor(23, 5);
  screen.line_end();
  EXPECT_EQ(screen.row(), 24);
  EXPECT_EQ(screen.row_text(1), "row 1");
  screen.move_cursor(25, 1);
  screen.put_text("bottom");
  screen.line_end();
  EXPECT_EQ(screen.row_text(1), "row 1");
  EXPECT_EQ(screen.row_text(25), "bottom");
  EXPECT_EQ(screen.row(), 25);
  EXPECT_EQ(screen.column(), 1);
}

TEST(ScreenScroll, ManyScrollsKeepTheRowsInOrder) {
  Screen screen;
  for (int i = 1; i <= 60; ++i) {
    screen.put_text("line " + std::to_string(i));
    screen.line_end();
  }
  // The last line end scrolled line 60 up to row 23.
  for (int r = 1; r <= 23; ++r) EXPECT_EQ(screen.row_text(r), "line " + std::to_string(r + 37));
  EXPECT_EQ(screen.row_text(24), "");
  EXPECT_EQ(screen.row_text(25), "");
}

TEST(ScreenColours, CellsKeepTheColoursTheyWereWrittenIn) {
  Screen screen;
  screen.set_colour(28, 1);
  screen.put_text("A");
  screen.set_colour(15, 0);
  screen.put_text("B");
  EXPECT_EQ(screen.cell(1, 1), (Cell{'A', 28, 1}));
  EXPECT_EQ(screen.cell(1, 2), (Cell{'B', 15, 0}));
  // A cell never written keeps the starting colours, 7 on 0.
  EXPECT_EQ(screen.cell(1, 3), (Cell{' ', 7, 0}));
}

TEST(ScreenClear, BlanksInTheCurrentBackgroundAndHomesTheCursor) {
  Screen screen;
  screen.put_text("old text");
  screen.move_cursor(20, 30);
  screen.set_colour(14, 1);
  screen.clear();
  // Row 25 is sampled too, since clearing reaches beyond the scroll area.
  for (int r : {1, 12, 24, 25}) {
    for (int c : {1, 40, 80}) {
      EXPECT_EQ(screen.cell(r, c).ch, ' ');
      EXPECT_EQ(screen.cell(r, c).bg, 1) << r << "," << c;
    }
  }
  EXPECT_EQ(screen.row(), 1);
  EXPECT_EQ(screen.column(), 1);
}

TEST(ScreenClear, AfterScrollsRowsStartAgainAtTheTop) {
  Screen screen;
  // The first 23 line ends reach row 24 and the other 7 scroll.
  for (int i = 0; i < 30; ++i) screen.line_end();
  screen.clear();
  screen.put_text("top");
  screen.move_cursor(24, 1);
  screen.put_text("bottom");
  EXPECT_EQ(screen.row_text(1), "top");
  EXPECT_EQ(screen.row_text(24), "bottom");
}

}  // namespace
}  // namespace torva
