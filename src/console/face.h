// A face shows the screen model to somebody and supplies the keys. The
// terminal face mirrors it on a real terminal, the transcript face writes a
// plain stream of what is printed, and the memory face keeps it for tests.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/line_split.h"
#include "console/screen.h"

namespace torva {

// Keys as the modes see them: one character as typed, or two characters
// (code 0, then the scan code) for cursor and function keys.
inline const std::string kEnterKey = "\r";
inline const std::string kBackspaceKey = "\b";
inline const std::string kEscapeKey = "\x1b";
inline std::string scan_key(int code) { return std::string(1, '\0') + static_cast<char>(code); }

struct KeyPoll {
  enum class State { key, none, ended };
  State state = State::none;
  std::string key;
  static KeyPoll of(std::string k) { return {State::key, std::move(k)}; }
  static KeyPoll nothing() { return {State::none, {}}; }
  static KeyPoll end() { return {State::ended, {}}; }
};

// Where keys come from. A poll never blocks.
class KeySource {
 public:
  virtual ~KeySource() = default;
  virtual KeyPoll poll_key() = 0;
  // A child program is about to share the input (it gets the terminal's
  // own mode), and has ended.
  virtual void child_starting() {}
  virtual void child_ended() {}
};

class Face {
 public:
  virtual ~Face() = default;
  // Text put on the screen, in order, as CP437 bytes; line_ended follows
  // each print_line. A transcript is made of these two alone.
  virtual void printed(std::string_view) {}
  virtual void line_ended() {}
  // A text and its line end at once.
  virtual void printed_line(std::string_view text) {
    printed(text);
    line_ended();
  }
  // Each line of a run of whole lines (see take_line) after `head`, each
  // after a line `before` of its own when one is given: a trace of a file.
  virtual void printed_lines(std::string_view lines, std::string_view head, std::optional<std::string_view> before) {
    while (!lines.empty()) {
      SplitLine line = take_line(lines);
      if (before) printed_line(*before);
      printed(head);
      printed_line(line.text);
    }
  }
  // The screen model changed; a face may redraw now or later.
  virtual void screen_changed(const Screen&) {}
  // Everything shown so far must be visible now (before a wait, a child or the end).
  virtual void flush(const Screen&) {}
  // A child program is about to share the console, and has ended.
  virtual void child_starting(const Screen& screen) { flush(screen); }
  virtual void child_ended() {}
  // Whether the face looks at the screen model at all. A plain stream of
  // the printed text does not, and the console then spares itself the model.
  virtual bool shows_screen() const { return true; }
  // Whether the face can show a screen of that size (a terminal may be smaller).
  virtual bool fits(int /*rows*/, int /*columns*/) const { return true; }
  // Whether a person reads it on a terminal (glyphs then beat plain characters).
  virtual bool on_terminal() const { return false; }
  virtual KeyPoll poll_key() = 0;
  // Called once at the end of the program, after the last flush.
  virtual void finish(const Screen&) {}
};

}  // namespace torva
