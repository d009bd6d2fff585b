// The console services: the screen, the keyboard and the console device
// "cons:" that understands colour sequences.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/clock.h"
#include "console/face.h"
#include "console/screen.h"

namespace torva {

class Console {
 public:
  Console(Face& face, Clock& clock) : face_(face), clock_(clock), model_(face.shows_screen()) {}

  void clear_screen();
  void set_colour(int fg, int bg = 0);
  void move_cursor(int row, int column);
  void print_text(std::string_view text);
  void print_text(std::int32_t number);  // printed form: number_text and a blank
  void print_text(float number);
  void print_line(std::string_view text = {});
  // print_line, a text longer than the screen is wide broken between words.
  void print_wrapped(std::string_view text);
  // Every line of a run of whole lines (as Files::lines_ahead gives them)
  // after `head`, each after a line `before` of its own when one is given.
  void print_lines(std::string_view lines, std::string_view head, std::optional<std::string_view> before = {});
  void print_line(std::int32_t number);
  void print_line(float number);
  // Returns at once: "" when no key is waiting (after yielding for
  // idle_ms), otherwise the key, consumed. Ends the program when the input
  // has ended, since no key can ever come.
  std::string read_key();
  // A line typed after `prompt`, ended by Enter. `initial` stands already
  // typed: Enter keeps it, Backspace takes it back a character at a time.
  // With a `width`, the prompt and the line keep to that many columns from
  // the cursor: a longer line scrolls within them, its end in sight.
  std::string read_console_line(std::string_view prompt, std::string_view initial = {}, int width = 0);
  // `text` from `column` of `row`, blanks after it up to `width` columns,
  // the cursor left after them: a status line kept in its place on the
  // screen. On a plain stream, which has no places, a line of its own (none
  // for an empty text).
  void print_in_place(int row, int column, int width, std::string_view text);
  // As read_console_line with a width, for a form: Up and Escape end the
  // line too, and `ended_by` tells which key did (kEnterKey, the Up key,
  // kEscapeKey).
  std::string read_form_field(std::string_view prompt, std::string_view initial, int width, std::string& ended_by);
  // Shows `prompt` and `text` from the cursor as read_console_line with
  // that width shows them, the cursor after them.
  void print_field(std::string_view prompt, std::string_view text, int width);
  // The longest line the line editor accepts; a longer `initial` is kept whole.
  static constexpr size_t kLongestLine = 255;
  // Pauses n seconds or until a key is pressed; that key stays unread.
  void wait_seconds(std::int32_t n);
  // True once no key can come any more (standard input has ended).
  bool input_ended();

  // The console device: ESC "[" parameters "m" changes colours and CR LF
  // ends a line; every other byte is shown as its glyph.
  void write_device(std::string_view bytes);

  void flush() { face_.flush(screen_); }
  void child_starting() { face_.child_starting(screen_); }
  void child_ended() { face_.child_ended(); }
  bool fits(int rows, int columns) const { return face_.fits(rows, columns); }
  bool on_terminal() const { return face_.on_terminal(); }
  void finish();

  // How long an empty poll yields, so that key waits never spin a core.
  void set_idle_ms(int ms) { idle_ms_ = ms; }
  int idle_ms() const { return idle_ms_; }
  const Screen& screen() const { return screen_; }
  Clock& clock() { return clock_; }

 private:
  void put(std::string_view text);
  std::string edit_line(std::string_view prompt, std::string_view initial, int width, bool form_keys,
                        std::string& ended_by);
  void end_line();
  // Backspace on a line that is no field: the last character shown blanked,
  // the cursor back on it, on the row above when it was at the start.
  void rub_out();
  // The screen model alone, for a line the face was given already.
  void put_model_line(std::string_view head, std::string_view text);
  // The screen model of a field's text: as much of its end as fits in
  // `room` columns from `column` of `row`, blanks after it.
  void draw_field(int row, int column, int room, std::string_view text);
  KeyPoll next_key();
  void apply_sgr(std::string_view params);
  void flush_device_pending();
  // A byte after the held start of a sequence (a CR, an ESC, ESC [ and
  // parameters): true when it belongs to the sequence or ends it; false
  // when it broke it, the held bytes written as they came.
  bool continue_device_sequence(char c);
  // A byte with nothing held: a CR or an ESC is held, any other written.
  void start_device_byte(char c);

  Face& face_;
  Clock& clock_;
  Screen screen_;
  bool model_;  // whether screen_ follows what is printed
  int idle_ms_ = 5;
  KeyPoll pending_{};  // a key seen by wait_seconds, not yet consumed
  bool has_pending_ = false;
  std::string device_pending_;  // an unfinished sequence on the console device
};

}  // namespace torva
