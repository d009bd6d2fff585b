#include "frame/terminal_face.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "frame/colours.h"
#include "frame/cp437.h"
#include "frame/terminal_mode.h"

namespace torva {

namespace {

constexpr std::string_view kAutowrapOff = "\x1b[?7l";
constexpr std::string_view kAutowrapOn = "\x1b[?7h";
constexpr std::string_view kReset = "\x1b[0m";
constexpr std::string_view kShowCursor = "\x1b[?25h";
// Rewriting this many unchanged cells is shorter than a cursor move.
constexpr int kLongestGap = 3;

bool blank(std::uint8_t ch) { return ch == ' ' || ch == 0 || ch == 0xFF; }

std::string cursor_to(int row, int column) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

}  // namespace

std::string dos_colour_sgr(int fg, int bg) {
  int foreground = ((fg & 8) ? 90 : 30) + ansi_colour_of_dos(fg);
  int background = 40 + ansi_colour_of_dos(bg);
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

void TerminalPainter::pen(const Cell& cell, std::string& out) {
  // A blank shows only its background, so its foreground need not match.
  bool same = cell.bg == pen_bg_ && (cell.fg == pen_fg_ || blank(cell.ch));
  if (same) return;
  out += dos_colour_sgr(cell.fg, cell.bg);
  pen_fg_ = cell.fg;
  pen_bg_ = cell.bg;
}

void TerminalPainter::paint(const Screen& screen, std::string& out) {
  if (!valid_) {
    // Cleared on the black of DOS, not the terminal's own background.
    out += dos_colour_sgr(7, 0);
    out += "\x1b[H\x1b[2J";
    cursor_row_ = 1;
    cursor_column_ = 1;
    pen_fg_ = 7;
    pen_bg_ = 0;
  }
  for (int row = 1; row <= kRows; ++row) {
    auto& shown = shadow_[static_cast<size_t>(row - 1)];
    for (int column = 1; column <= kColumns; ++column) {
      const Cell& cell = screen.cell(row, column);
      Cell& old = shown[static_cast<size_t>(column - 1)];
      // After a clear the terminal holds blanks on the default pen.
      if (valid_ ? old == cell : (cell.ch == ' ' && cell.bg == 0)) {
        old = cell;
        continue;
      }
      // Close a short gap by writing its cells again, when they need no
      // change of colours.
      if (row == cursor_row_ && cursor_column_ >= 1 && cursor_column_ < column &&
          column - cursor_column_ <= kLongestGap) {
        bool plain = true;
        for (int c = cursor_column_; c < column && plain; ++c) {
          const Cell& gap = shown[static_cast<size_t>(c - 1)];
          plain = gap.bg == pen_bg_ && (gap.fg == pen_fg_ || blank(gap.ch));
        }
        if (plain) {
          for (int c = cursor_column_; c < column; ++c) out += cp437_glyph(shown[static_cast<size_t>(c - 1)].ch);
          cursor_column_ = column;
        }
      }
      move_to(row, column, out);
      pen(cell, out);
      out += cp437_glyph(cell.ch);
      old = cell;
      // With autowrap off the cursor stays on column 80; do not count on it.
      cursor_column_ = column < kColumns ? column + 1 : 0;
    }
  }
  valid_ = true;
  shown_cursor_row_ = screen.row();
  shown_cursor_column_ = std::min(screen.column(), kColumns);
  move_to(shown_cursor_row_, shown_cursor_column_, out);
}

int TerminalPainter::last_used_row() const {
  int last = shown_cursor_row_ - (shown_cursor_column_ == 1 ? 1 : 0);
  for (int row = kRows; row > last; --row) {
    const auto& shown = shadow_[static_cast<size_t>(row - 1)];
    bool used = std::any_of(shown.begin(), shown.end(),
                            [](const Cell& c) { return !blank(c.ch) || c.bg != 0; });
    if (used) return row;
  }
  return last;
}

TerminalPort system_terminal_port(int fd) {
  TerminalPort port;
  port.write = [fd](std::string_view bytes) {
    while (!bytes.empty()) {
      ssize_t n = ::write(fd, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;  // the terminal is gone; nothing left to tell it
      bytes.remove_prefix(static_cast<size_t>(n));
    }
  };
  port.size = [fd](int& rows, int& columns) {
    struct winsize size{};
    if (::ioctl(fd, TIOCGWINSZ, &size) == 0) {
      rows = size.ws_row;
      columns = size.ws_col;
    } else {
      rows = columns = 0;
    }
  };
  port.now_ms = [] {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  };
  port.set_farewell = [](std::string_view bytes) { set_signal_farewell(bytes); };
  port.take_resized = [] { return take_terminal_resized(); };
  return port;
}

TerminalFace::TerminalFace(TerminalPort port, std::unique_ptr<KeySource> keys)
    : port_(std::move(port)), keys_(std::move(keys)) {}

TerminalFace::~TerminalFace() {
  if (!finished_) end();
}

void TerminalFace::paint(const Screen& screen) {
  if (!started_) {
    // Push what the terminal showed into its scroll-back rather than
    // drawing over it, then keep the terminal from wrapping or scrolling.
    int rows = 0, columns = 0;
    port_.size(rows, columns);
    if (rows <= 0) rows = kRows;
    out_ += kAutowrapOff;
    out_ += cursor_to(rows, 1);
    // From the bottom row each newline scrolls one line, so a 50-row window needs 50 of them to
    // move out whole.
    out_.append(static_cast<size_t>(rows), '\n');
    started_ = true;
  }
  painter_.paint(screen, out_);
  port_.write(out_);
  out_.clear();
  pending_ = false;
  last_paint_ms_ = port_.now_ms();
  // Has to come after the painter ran, because farewell() asks it for the last row now in use.
  if (port_.set_farewell) {
    std::string bytes;
    farewell(bytes);
    port_.set_farewell(bytes);
  }
}

void TerminalFace::farewell(std::string& out) const {
  out += kReset;
  // With row 10 the last in use, the cursor goes to row 11; with kRows the last, "\r\n" from that
  // row makes the free line.
  int row = painter_.last_used_row() + 1;
  if (row <= kRows) {
    out += cursor_to(row, 1);
  } else {
    out += cursor_to(kRows, 1);
    out += "\r\n";
  }
  out += kAutowrapOn;
  out += kShowCursor;
}

void TerminalFace::screen_changed(const Screen& screen) {
  pending_ = true;
  if (finished_) return;
  // A change 5 ms after the last paint stays pending, one after 20 ms is drawn. No timer runs, so
  // a held change waits for the next change or a flush.
  if (!started_ || port_.now_ms() - last_paint_ms_ >= kRedrawMs) paint(screen);
}

void TerminalFace::flush(const Screen& screen) {
  // A resized window may have dropped or moved what it showed.
  if (started_ && port_.take_resized && port_.take_resized()) {
    painter_.invalidate();
    pending_ = true;
  }
  if (pending_ && !finished_) paint(screen);
}

void TerminalFace::child_starting(const Screen& screen) {
  flush(screen);
  if (started_) {
    // The child finds the terminal as a shell leaves it, cursor where the
    // screen has it.
    out_ += kReset;
    out_ += kAutowrapOn;
    port_.write(out_);
    out_.clear();
  }
  if (keys_) keys_->child_starting();
}

void TerminalFace::child_ended() {
  if (keys_) keys_->child_ended();
  if (started_) {
    port_.write(kAutowrapOff);
    painter_.invalidate();
    // Invalidating alone draws nothing; flush paints only while a change is pending.
    pending_ = true;
  }
}

bool TerminalFace::fits(int rows, int columns) const {
  int have_rows = 0, have_columns = 0;
  port_.size(have_rows, have_columns);
  if (have_rows <= 0 || have_columns <= 0) return true;  // not known: assume a full screen
  return have_rows >= rows && have_columns >= columns;
}

KeyPoll TerminalFace::poll_key() { return keys_ ? keys_->poll_key() : KeyPoll::end(); }

void TerminalFace::finish(const Screen& screen) {
  if (finished_) return;
  // Must precede end(), which sets finished_ and so stops further painting.
  flush(screen);
  end();
}

void TerminalFace::end() {
  finished_ = true;
  if (started_) {
    std::string bytes;
    farewell(bytes);
    port_.write(bytes);
  }
  // Emptied so that a later signal does not move the cursor again over output that followed.
  if (port_.set_farewell) port_.set_farewell({});
  leave_raw_mode();
}

}  // namespace torva
