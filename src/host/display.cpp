/*
 * Plays the bytes through a small terminal model, a cursor plus the current colours, into a page
 * of cells, and turns such a page back into text. Painter::draw hands plain bytes to put and
 * escape sequences to sequence, which passes them on to apply. Rows come into being when a cell in
 * or below them is first written, so moving the cursor alone adds none. Painter counts rows and
 * columns from 0, Page::cell and Page::row_text from 1. page_text leaves out the blank end of the
 * page and of each row.
 */
#include "host/display.h"

#include <algorithm>

#include "base/cp437.h"
#include "base/text.h"
#include "console/colours.h"

namespace torva::host {

namespace {

class Painter {
 public:
  Page page;

  void draw(std::string_view bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) {
      unsigned char byte = static_cast<unsigned char>(bytes[i]);
      if (byte == 26) return;
      // An ESC without '[' after it is dropped by the switch below, and the byte that follows it
      // is treated as ordinary input.
      if (byte == kEsc && i + 1 < bytes.size() && bytes[i + 1] == '[') {
        // sequence returns the index of the final byte and the loop's ++i steps past it; an
        // unfinished sequence returns bytes.size(), which ends the loop.
        i = sequence(bytes, i + 2);
        continue;
      }
      switch (byte) {
        case '\r': column_ = 0; break;
        case '\n': ++row_; break;
        case 12: clear(); break;
        // Goes to the next multiple of 8 but stays in the row: from column 75, (9 + 1) * 8 = 80 is
        // cut to 79.
        case '\t': column_ = std::min(kColumns - 1, (column_ / 8 + 1) * 8); break;
        case 8: column_ = std::max(0, column_ - 1); break;
        case 7:
        case kEsc: break;
        default: put(byte);
      }
    }
  }

 private:
  std::array<Cell, kColumns>& row_cells(int row) {
    while (static_cast<int>(page.rows.size()) <= row) page.rows.emplace_back();
    return page.rows[static_cast<size_t>(row)];
  }

  void put(unsigned char byte) {
    row_cells(row_)[static_cast<size_t>(column_)] = Cell{byte, static_cast<std::uint8_t>(foreground()),
                                                         static_cast<std::uint8_t>(background_)};
    // The wrap comes as soon as the last column is filled, so 80 characters followed by CR LF
    // leave an empty row beneath them.
    if (++column_ == kColumns) {
      column_ = 0;
      ++row_;
    }
  }

  void clear() {
    page.rows.clear();
    row_ = column_ = 0;
  }

  int foreground() const { return dos_colour_of_ansi(base_) + (bright_ ? 8 : 0) + (blink_ ? 16 : 0); }

  // Parses the sequence whose parameters start at `at`; returns the index
  // of its final byte.
  size_t sequence(std::string_view bytes, size_t at) {
    std::vector<int> params{0};
    bool given = false;
    for (; at < bytes.size(); ++at) {
      unsigned char c = static_cast<unsigned char>(bytes[at]);
      if (c >= '0' && c <= '9') {
        // The cap keeps a long run of digits from overflowing int.
        params.back() = std::min(params.back() * 10 + (c - '0'), 9999);
        given = true;
      } else if (c == ';') {
        params.push_back(0);
      } else if (c >= 0x40 && c <= 0x7E) {
        apply(static_cast<char>(c), params, given);
        return at;
      }
      // '?' and other intermediate bytes are taken with the sequence.
    }
    return at;
  }

  void apply(char final, const std::vector<int>& params, bool given) {
    int n = given && params.front() > 0 ? params.front() : 1;
    switch (final) {
      case 'm':
        // A bare ESC [m arrives as the single parameter 0, so it resets the colours.
        for (int p : params) colour(p);
        break;
      case 'A': row_ = std::max(0, row_ - n); break;
      case 'B': row_ += n; break;
      case 'C': column_ = std::min(kColumns - 1, column_ + n); break;
      case 'D': column_ = std::max(0, column_ - n); break;
      case 'H':
      case 'f':
        row_ = std::max(1, params.front()) - 1;
        // Parameters count from 1 and a missing one means 1: "5;200" gives row 4, column 79, and
        // no parameters give 0, 0.
        column_ = std::clamp(params.size() > 1 ? params[1] : 1, 1, kColumns) - 1;
        break;
      case 'J':
        if (params.front() == 2) clear();
        break;
      case 'K':
        for (int c = column_; c < kColumns; ++c) {
          row_cells(row_)[static_cast<size_t>(c)] = Cell{' ', 7, static_cast<std::uint8_t>(background_)};
        }
        break;
      case 's':
        saved_row_ = row_;
        saved_column_ = column_;
        break;
      case 'u':
        row_ = saved_row_;
        column_ = saved_column_;
        break;
      default: break;
    }
  }

  void colour(int p) {
    if (p == 0) {
      base_ = 7;
      background_ = 0;
      bright_ = blink_ = false;
    } else if (p == 1) {
      bright_ = true;
    } else if (p == 2 || p == 22) {
      bright_ = false;
    } else if (p == 5 || p == 6) {
      blink_ = true;
    } else if (p == 25) {
      blink_ = false;
    } else if (p >= 30 && p <= 37) {
      base_ = p - 30;
    } else if (p == 39) {
      base_ = 7;
    } else if (p >= 40 && p <= 47) {
      background_ = dos_colour_of_ansi(p - 40);
    } else if (p == 49) {
      background_ = 0;
    }
  }

  int row_ = 0, column_ = 0;
  int saved_row_ = 0, saved_column_ = 0;
  int base_ = 7, background_ = 0;  // ANSI foreground number, DOS background
  bool bright_ = false, blink_ = false;
};

bool shows_something(const Cell& cell) { return (cell.ch != ' ' && cell.ch != 0) || cell.bg != 0; }

std::string sgr(const Cell& cell) {
  std::string out = "\x1b[0;";
  if (cell.fg >= 16) out += "5;";
  // With fg 28 the blink code is added, 28 & 15 = 12 picks the bright "9" prefix, and 12 & 7 = 4
  // is the colour to translate.
  int fg = cell.fg & 15;
  out += (fg >= 8 ? "9" : "3") + std::to_string(ansi_colour_of_dos(fg & 7));
  out += ";4" + std::to_string(ansi_colour_of_dos(cell.bg & 7)) + "m";
  return out;
}

}  // namespace

Cell Page::cell(int row, int column) const {
  if (row < 1 || row > static_cast<int>(rows.size()) || column < 1 || column > kColumns) return Cell{};
  return rows[static_cast<size_t>(row - 1)][static_cast<size_t>(column - 1)];
}

std::string Page::row_text(int row) const {
  std::string out;
  for (int c = 1; c <= kColumns; ++c) out += cp437_glyph(cell(row, c).ch);
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

Page draw_display_file(std::string_view bytes) {
  Painter painter;
  painter.draw(bytes);
  // page is a member of a local object, so without std::move the return would copy it.
  return std::move(painter.page);
}

std::string page_text(const Page& page, bool colours) {
  size_t last = page.rows.size();
  while (last > 0 && std::none_of(page.rows[last - 1].begin(), page.rows[last - 1].end(), shows_something)) --last;
  std::string out;
  for (size_t r = 0; r < last; ++r) {
    const auto& row = page.rows[r];
    int used = kColumns;
    while (used > 0 && !shows_something(row[static_cast<size_t>(used - 1)])) --used;
    // Starts as null in each row because the row before ended with a reset; it stays null without
    // colours or in an empty row, and then no reset is written.
    const Cell* pen = nullptr;
    for (int c = 0; c < used; ++c) {
      const Cell& cell = row[static_cast<size_t>(c)];
      if (colours && (pen == nullptr || pen->fg != cell.fg || pen->bg != cell.bg)) {
        out += sgr(cell);
        pen = &cell;
      }
      out += cp437_glyph(cell.ch);
    }
    if (pen != nullptr) out += "\x1b[0m";
    out += '\n';
  }
  return out;
}

}  // namespace torva::host
