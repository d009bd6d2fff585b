// A display file as the caller's terminal would show it: CP437 bytes with
// ANSI sequences drawn onto a page, then written out in UTF-8, with the
// page's colours for a terminal or without them for a log.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen.h"

namespace torva::host {

// The drawn page: as many rows of 80 cells as the file reached. A cell's
// colours are DOS colours (fg 0 to 15, 16 and up blinking; bg 0 to 7).
struct Page {
  std::vector<std::array<Cell, kColumns>> rows;
  // Rows and columns count from 1; a cell never drawn is a default blank.
  Cell cell(int row, int column) const;
  // The characters of a row in UTF-8, without trailing blanks.
  std::string row_text(int row) const;
};

// Draws the bytes as ANSI.SYS does: ESC [ ... m colours, cursor moves
// (A B C D H f s u), ESC [2J and a form feed clear the page, ESC [K clears to
// the end of the row, other sequences (ESC [?7h) are taken and ignored,
// CR and LF move the cursor, a Ctrl-Z ends the file, and every other byte is
// shown as its CP437 glyph.
Page draw_display_file(std::string_view bytes);

// The page row by row up to its last used row, each ended by "\n"; with
// `colours`, SGR sequences give each run of cells its colours and every
// row ends with a reset.
std::string page_text(const Page& page, bool colours);

}  // namespace torva::host
