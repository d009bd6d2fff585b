/*
 * Passes what is printed on two paths: to a screen model and, as plain text, to a face that
 * displays it and supplies the keys. When the face shows no screen, printed text bypasses the
 * model and goes to the face alone. Key polls share one slot for a key seen ahead of its use,
 * which the next read takes first. Bytes for the console device run through a small state machine
 * that holds an unfinished sequence from one write to the next, so finish must release what is
 * held before the last flush.
 */
#include "console/console.h"

#include <algorithm>
#include <vector>

#include "base/error.h"
#include "base/line_split.h"
#include "base/numbers.h"
#include "base/text.h"
#include "console/colours.h"
#include "console/key_decoder.h"

namespace torva {

// Does not report the model change, and neither does end_line: the caller calls screen_changed
// once after its last step. That lets write_device put a run of bytes one at a time and report
// once.
void Console::put(std::string_view text) {
  if (model_) screen_.put_text(text);
  face_.printed(text);
}

void Console::end_line() {
  if (model_) screen_.line_end();
  face_.line_ended();
}

void Console::clear_screen() {
  screen_.clear();
  face_.screen_changed(screen_);
}

void Console::set_colour(int fg, int bg) { screen_.set_colour(fg, bg); }

void Console::move_cursor(int row, int column) {
  screen_.move_cursor(row, column);
  face_.screen_changed(screen_);
}

void Console::print_text(std::string_view text) {
  put(text);
  face_.screen_changed(screen_);
}

void Console::print_text(std::int32_t number) { print_text(printed_number(number)); }
void Console::print_text(float number) { print_text(printed_number(number)); }

void Console::print_line(std::string_view text) {
  if (!model_) {
    face_.printed_line(text);  // a plain stream: the door's trace, line by line
    return;
  }
  put(text);
  end_line();
  face_.screen_changed(screen_);
}

namespace {

// A key that types a character into a line: function and cursor keys, and
// control characters, do not.
bool text_key(std::string_view key) {
  // Cursor and function keys are two bytes, code 0 and a scan code, so the length alone rules them
  // out. The unsigned cast below keeps CP437 characters from 128 up, which a signed char would
  // make negative and so less than 32.
  if (key.size() != 1) return false;
  const unsigned char c = static_cast<unsigned char>(key[0]);
  return c >= 32 && c != 127;
}

// Screen rows a line takes when printed from column 1: it wraps at column
// 80, and an empty line still takes its row.
size_t rows_of(size_t size) { return size == 0 ? 1 : (size + kColumns - 1) / kColumns; }

}  // namespace

void Console::put_model_line(std::string_view head, std::string_view text) {
  screen_.put_text(head);
  screen_.put_text(text);
  screen_.line_end();
}

void Console::print_wrapped(std::string_view text) {
  for (const Text& line : broken_at_blanks(text, static_cast<size_t>(kColumns))) print_line(line);
}

void Console::print_lines(std::string_view lines, std::string_view head, std::optional<std::string_view> before) {
  face_.printed_lines(lines, head, before);
  if (!model_) return;
  // Once the screen scrolls at its foot, a line that scrolls off before the
  // run ends is never seen: only the rows that are on the screen when the
  // run ends are put on it, and the others are counted as scrolled away.
  // A run of thousands of lines then costs the screen one screenful.
  auto put_one = [&](std::string_view& rest) {
    SplitLine line = take_line(rest);
    if (before) put_model_line({}, *before);
    put_model_line(head, line.text);
  };
  while (!lines.empty() && !screen_.scrolling_at_foot()) put_one(lines);
  if (!lines.empty()) {
    const size_t shown = kScrollRows - 1;  // the foot row is the blank one scrolled in last
    size_t rows = 0;
    // Walks back from the last line until the rows counted fill the screen. take_last_line
    // shortens `rest` from its end, so its remaining size is the offset where the kept lines
    // begin. The count is in rows, not lines: a head of 2 and a text of 79 make 81 characters,
    // hence two rows.
    std::string_view kept = lines;
    for (std::string_view rest = lines; !rest.empty() && rows < shown;) {
      std::string_view text = take_last_line(rest);
      rows += rows_of(head.size() + text.size()) + (before ? rows_of(before->size()) : 0);
      kept = lines.substr(rest.size());
    }
    // The skipped lines are measured by the same rule as the kept ones, `before` lines included,
    // and must be counted into the model before the kept lines are put.
    size_t hidden = 0;
    for (std::string_view skipped = lines.substr(0, lines.size() - kept.size()); !skipped.empty();) {
      SplitLine line = take_line(skipped);
      hidden += rows_of(head.size() + line.text.size()) + (before ? rows_of(before->size()) : 0);
    }
    screen_.scrolled_unseen(hidden);
    while (!kept.empty()) put_one(kept);
  }
  face_.screen_changed(screen_);
}

void Console::print_line(std::int32_t number) { print_line(printed_number(number)); }
void Console::print_line(float number) { print_line(printed_number(number)); }

KeyPoll Console::next_key() {
  if (has_pending_) {
    has_pending_ = false;
    return pending_;
  }
  return face_.poll_key();
}

// Polling is the only way to learn that input has ended, and a poll may take a key from the face.
// That key goes into the pending slot for next_key, or it would be lost.
bool Console::input_ended() {
  if (has_pending_) return false;
  KeyPoll poll = face_.poll_key();
  if (poll.state == KeyPoll::State::key) {
    pending_ = poll;
    has_pending_ = true;
    return false;
  }
  return poll.state == KeyPoll::State::ended;
}

std::string Console::read_key() {
  KeyPoll poll = next_key();
  switch (poll.state) {
    case KeyPoll::State::key: return poll.key;
    case KeyPoll::State::ended:
      // Output still held by the face, such as the prompt, has to be visible before the program
      // ends here; the flush before the sleep below does the same for an idle wait.
      flush();
      throw ProgramExit{ExitStatus::input_ended, "torva: standard input has ended while a key was awaited"};
    case KeyPoll::State::none: break;
  }
  flush();
  clock_.sleep_ms(idle_ms_);
  return {};
}

void Console::draw_field(int row, int column, int room, std::string_view text) {
  if (!model_ || room < 1) return;
  // Past its last column the cursor would stand on whatever follows the
  // field: a line that fills the field shows one character less.
  const size_t fits = static_cast<size_t>(room);
  // With room 10, a text of 9 is shown whole and the cursor stands on the tenth column; a text of
  // 12 shows its last 9. With room 1 nothing but the blank is shown.
  std::string_view shown = text.size() < fits ? text : text.substr(text.size() - (fits - 1));
  screen_.move_cursor(row, column);
  screen_.put_text(shown);
  screen_.put_text(std::string(fits - shown.size(), ' '));
  screen_.move_cursor(row, column + static_cast<int>(shown.size()));
  face_.screen_changed(screen_);
}

void Console::print_in_place(int row, int column, int width, std::string_view text) {
  if (!model_) {
    if (!text.empty()) face_.printed_line(text);
    return;
  }
  const size_t room = static_cast<size_t>(std::max(width, 0));
  const std::string_view shown = text.substr(0, room);
  move_cursor(row, column);
  print_text(std::string(shown) + std::string(room - shown.size(), ' '));
}

void Console::print_field(std::string_view prompt, std::string_view text, int width) {
  const int row = screen_.row();
  // Taken before the prompt is printed, since printing moves the cursor.
  const int column = screen_.column() + static_cast<int>(prompt.size());
  print_text(prompt);
  // The face gets the whole text, while draw_field puts only the part that fits on the model.
  face_.printed(text);
  draw_field(row, column, width - static_cast<int>(prompt.size()), text);
}

std::string Console::read_console_line(std::string_view prompt, std::string_view initial, int width) {
  std::string ended_by;
  return edit_line(prompt, initial, width, false, ended_by);
}

std::string Console::read_form_field(std::string_view prompt, std::string_view initial, int width,
                                     std::string& ended_by) {
  return edit_line(prompt, initial, width, true, ended_by);
}

void Console::rub_out() {
  int back_row = screen_.row(), back_column = screen_.column() - 1;
  if (back_column < 1) {
    back_row -= 1;
    back_column = kColumns;
  }
  screen_.move_cursor(back_row, back_column);
  // Writing the blank moves the cursor on, hence the second move back.
  screen_.put_text(" ");
  screen_.move_cursor(back_row, back_column);
  face_.screen_changed(screen_);
}

std::string Console::edit_line(std::string_view prompt, std::string_view initial, int width, bool form_keys,
                               std::string& ended_by) {
  const int row = screen_.row();
  const int column = screen_.column() + static_cast<int>(prompt.size());
  const int room = width - static_cast<int>(prompt.size());
  if (width > 0) {
    print_field(prompt, initial, width);
  } else {
    print_text(prompt);
    print_text(initial);
  }
  std::string line(initial);
  for (;;) {
    // An empty key means nothing was waiting; read_key has already flushed and slept, so the loop
    // does not spin. If input ends, its exception leaves this loop without a line.
    std::string key = read_key();
    if (key.empty()) continue;
    if (key == kEnterKey || (form_keys && (key == kEscapeKey || key == scan_key(kScanUp)))) {
      ended_by = key;
      break;
    }
    if (key == kBackspaceKey) {
      if (line.empty()) continue;
      line.pop_back();
      if (width > 0) {
        draw_field(row, column, room, line);
      } else {
        rub_out();
      }
      continue;
    }
    // An `initial` already at or over the limit takes no more characters, but Backspace still
    // shortens it.
    if (!text_key(key) || line.size() >= kLongestLine) continue;
    line += key;
    if (width > 0) {
      // Not print_text, which would also put the key on the model at the cursor; draw_field
      // redraws the field with its end in sight instead.
      face_.printed(key);
      draw_field(row, column, room, line);
    } else {
      print_text(key);
    }
  }
  // Runs for Escape and Up as well as Enter, so a form finds the cursor moved on by a line end
  // whichever key was used.
  end_line();
  face_.screen_changed(screen_);
  return line;
}

void Console::wait_seconds(std::int32_t n) {
  long remaining_ms = static_cast<long>(n) * 1000;
  flush();
  while (remaining_ms > 0) {
    if (!has_pending_) {
      // Only a key cuts the wait short: ended input counts as no key, and the pause runs its full
      // time. A key already pending ends it at once, and n of 0 or less only flushes.
      KeyPoll poll = face_.poll_key();
      if (poll.state == KeyPoll::State::key) {
        pending_ = poll;
        has_pending_ = true;
      }
    }
    if (has_pending_) return;
    int step = remaining_ms < 20 ? static_cast<int>(remaining_ms) : 20;
    clock_.sleep_ms(step);
    remaining_ms -= step;
  }
}

// Starts from the current colours, so sequences add up. Bits 0 to 2 of the foreground are the
// colour, 8 is bright and 16 is blink: from 7 on 0, "1;31" gives 15, then 8 | 4 = 12. Empty
// parameters yield a single 0, the reset.
void Console::apply_sgr(std::string_view params) {
  std::vector<int> values;
  int value = 0;
  bool any = false;
  for (char c : params) {
    if (c == ';') {
      values.push_back(any ? value : 0);
      value = 0;
      any = false;
    } else {
      value = value * 10 + (c - '0');
      any = true;
      // Keeps a long run of digits from overflowing the int; no code handled below comes near the
      // cap.
      if (value > 1000) value = 1000;
    }
  }
  values.push_back(any ? value : 0);

  int fg = screen_.foreground(), bg = screen_.background();
  for (int v : values) {
    if (v == 0) {
      fg = 7;
      bg = 0;
    } else if (v == 1) {
      fg |= 8;
    } else if (v == 5) {
      fg |= 16;
    } else if (v == 22) {
      fg &= ~8;
    } else if (v == 25) {
      fg &= ~16;
    } else if (v >= 30 && v <= 37) {
      fg = (fg & ~7) | dos_colour_of_ansi(v - 30);
    } else if (v == 39) {
      fg = (fg & ~7) | 7;
    } else if (v >= 40 && v <= 47) {
      bg = dos_colour_of_ansi(v - 40);
    } else if (v == 49) {
      bg = 0;
    }
  }
  screen_.set_colour(fg, bg);
}

void Console::flush_device_pending() {
  if (!device_pending_.empty()) put(device_pending_);
  device_pending_.clear();
}

// Needs at least one held byte, as the first test reads it; write_device checks that before
// calling.
bool Console::continue_device_sequence(char c) {
  if (device_pending_[0] == '\r') {
    if (c == '\n') {
      device_pending_.clear();
      end_line();
      return true;
    }
  } else if (device_pending_.size() == 1) {  // ESC seen
    if (c == '[') {
      device_pending_ += c;
      return true;
    }
  } else {  // ESC [ and parameters
    if ((c >= '0' && c <= '9') || c == ';') {
      device_pending_ += c;
      return true;
    }
    if (c == 'm') {
      apply_sgr(std::string_view(device_pending_).substr(2));
      device_pending_.clear();
      return true;
    }
  }
  // Reached when `c` does not fit. For CR CR LF, the first CR is written as a glyph, the second is
  // then held by start_device_byte, and the LF ends the line.
  flush_device_pending();
  return false;
}

void Console::start_device_byte(char c) {
  if (c == kEsc || c == '\r') {
    device_pending_ += c;
  } else {
    put(std::string_view(&c, 1));
  }
}

void Console::write_device(std::string_view bytes) {
  for (char c : bytes) {
    // The byte that broke a sequence starts over.
    if (device_pending_.empty() || !continue_device_sequence(c)) start_device_byte(c);
  }
  face_.screen_changed(screen_);
}

void Console::finish() {
  flush_device_pending();
  face_.flush(screen_);
  face_.finish(screen_);
}

}  // namespace torva
