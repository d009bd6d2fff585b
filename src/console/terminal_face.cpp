/*
 * Mirrors the screen model on a terminal by turning changes into paints. screen_changed marks a
 * change as pending and draws it only if the last paint is old enough; flush draws what is left
 * over. The first paint takes the terminal over, and a face that never painted writes nothing to
 * it at the end. Each paint also stores the bytes a signal handler needs to tidy the screen.
 */
#include "console/terminal_face.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "console/terminal_mode.h"

namespace torva {

TerminalPort system_terminal_port(int fd) {
  TerminalPort port;
  port.write = [fd](std::string_view bytes) {
    // A write may take only part of the bytes, so the rest goes round again.
    while (!bytes.empty()) {
      ssize_t n = ::write(fd, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;  // the terminal is gone; nothing left to tell it
      bytes.remove_prefix(static_cast<size_t>(n));
    }
  };
  port.size = [fd](int& rows, int& columns) {
    struct winsize size {};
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
  port.take_resumed = [] { return take_terminal_resumed(); };
  return port;
}

TerminalFace::TerminalFace(TerminalPort port, std::unique_ptr<KeySource> keys)
    : port_(std::move(port)), keys_(std::move(keys)) {}

TerminalFace::~TerminalFace() {
  // There is no screen to flush here, so a change still pending is not drawn.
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
    // A line feed scrolls only from the bottom row: in a 40-row window the cursor goes to row 40,
    // and 40 line feeds push out all 40 rows.
    out_ += cursor_to(rows, 1);
    out_.append(static_cast<size_t>(rows), '\n');
    started_ = true;
  }
  painter_.paint(screen, out_);
  port_.write(out_);
  out_.clear();
  pending_ = false;
  last_paint_ms_ = port_.now_ms();
  // Renewed after every paint, because the last used row may have moved.
  if (port_.set_farewell) {
    std::string bytes;
    farewell(bytes);
    port_.set_farewell(bytes);
  }
}

void TerminalFace::farewell(std::string& out) const {
  out += kReset;
  // With row 10 used last, the cursor goes to row 11. With row 25 used, 26 is past the screen, so
  // a line end from row 25 makes the free line.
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
  // With a paint at 100 ms, a change at 110 stays pending and one at 120 draws both.
  if (!started_ || port_.now_ms() - last_paint_ms_ >= kRedrawMs) paint(screen);
}

void TerminalFace::flush(const Screen& screen) {
  // Only queued here: resuming also notes a resize, so the paint below sends it ahead of the
  // redraw.
  if (started_ && port_.take_resumed && port_.take_resumed()) out_ += kAutowrapOff;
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
    // The child may have drawn anywhere, so the painter's record is void; pending makes the next
    // flush redraw even if the model did not change.
    painter_.invalidate();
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
  // The screen is tidy now; emptying the stored bytes keeps a later signal from moving the cursor
  // again.
  if (port_.set_farewell) port_.set_farewell({});
  leave_raw_mode();
}

}  // namespace torva
