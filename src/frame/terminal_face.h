// The screen model mirrored on a real terminal: CP437 shown as UTF-8, the
// DOS colours as the terminal's sixteen, drawn by difference from what the
// terminal already shows, at absolute positions, so that neither the
// terminal's scrolling nor its wrapping ever moves anything.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "frame/face.h"
#include "frame/screen.h"

namespace torva {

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
  void move_to(int row, int column, std::string& out);
  void pen(const Cell& cell, std::string& out);

  std::array<std::array<Cell, kColumns>, kRows> shadow_{};
  bool valid_ = false;
  int cursor_row_ = 0, cursor_column_ = 0;  // 0: not known
  int pen_fg_ = -1, pen_bg_ = -1;           // -1: not known
  int shown_cursor_row_ = 1, shown_cursor_column_ = 1;
};

// What the face needs of the terminal; the system one writes to standard
// output, tests collect the bytes.
struct TerminalPort {
  std::function<void(std::string_view)> write;
  // Rows and columns of the terminal; 0 when not known.
  std::function<void(int& rows, int& columns)> size;
  std::function<std::int64_t()> now_ms;
  // Where the reset for a signal handler goes (empty in tests).
  std::function<void(std::string_view)> set_farewell;
  // True once after the terminal changed size (may be empty).
  std::function<bool()> take_resized;
};

TerminalPort system_terminal_port(int fd);

class TerminalFace : public Face {
 public:
  TerminalFace(TerminalPort port, std::unique_ptr<KeySource> keys);
  ~TerminalFace() override;
  TerminalFace(const TerminalFace&) = delete;
  TerminalFace& operator=(const TerminalFace&) = delete;

  // Redraws at most every kRedrawMs, so that printing many lines costs
  // little screen output; flush always draws.
  void screen_changed(const Screen& screen) override;
  // The terminal shows the screen model, never the stream of text.
  void printed_lines(std::string_view, std::string_view, std::optional<std::string_view>) override {}
  void flush(const Screen& screen) override;
  void child_starting(const Screen& screen) override;
  void child_ended() override;
  bool fits(int rows, int columns) const override;
  bool on_terminal() const override { return true; }
  KeyPoll poll_key() override;
  // Cursor to the line after the last used row, colours reset, cursor
  // shown, autowrap on, the terminal's mode back. Idempotent; the
  // destructor does it too.
  void finish(const Screen& screen) override;

  static constexpr int kRedrawMs = 20;

 private:
  void paint(const Screen& screen);
  void farewell(std::string& out) const;
  void end();

  TerminalPort port_;
  std::unique_ptr<KeySource> keys_;
  TerminalPainter painter_;
  std::string out_;
  std::int64_t last_paint_ms_ = 0;
  bool started_ = false;  // the terminal has been taken over
  bool finished_ = false;
  bool pending_ = false;  // a change not drawn yet
};

}  // namespace torva
