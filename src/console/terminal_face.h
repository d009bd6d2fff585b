// The screen model mirrored on a real terminal: the terminal taken over and
// given back, drawn by its painter at most every few milliseconds, and
// handed to a child program and taken back.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "console/face.h"
#include "console/screen.h"
#include "console/terminal_painter.h"

namespace torva {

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
  // True once after the program went on from a stop (may be empty): the
  // shell may have left the terminal wrapping lines again.
  std::function<bool()> take_resumed;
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
