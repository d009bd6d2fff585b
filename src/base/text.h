// Texts are CP437 bytes in std::string; positions count from 1. These are the
// text operations the modes use, with error 5 for arguments out of range.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace torva {

using Text = std::string;

// ESC, which starts an ANSI sequence.
inline constexpr char kEsc = 27;

// Whether a text is one digit or more and nothing else. (A loop: torva
// report asks it of every field, and find_first_not_of over a set of ten
// bytes made the report a tenth slower.)
inline bool all_digits(std::string_view text) {
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return !text.empty();
}

// A text as a message quotes it, blanks and all.
inline Text quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

Text left_part(std::string_view text, long n);
// Up to n characters from position p (p >= 1); n < 0 means "to the end".
Text middle_part(std::string_view text, long p, long n = -1);
// Position of the first `wanted` at or after position p, 0 when there is none.
long search(std::string_view text, std::string_view wanted, long p = 1);
Text upper_case(std::string_view text);
Text lower_case(std::string_view text);
Text strip_leading_blanks(std::string_view text);
Text strip_trailing_blanks(std::string_view text);
Text character(int code);
// The text as lines of at most `width` characters, broken at blanks (the
// blank at a break goes); a word longer than a line is cut where it ends.
std::vector<Text> broken_at_blanks(std::string_view text, size_t width);
// The bytes as one word of a POSIX shell's command line, for a command the
// sysop is shown to paste: in single quotes (a quote inside as '\''), every
// other byte outside printable ASCII as "$(printf '\ooo')", so that the line
// puts no control byte but a line end on the terminal and the shell passes
// on the bytes exactly, but for a NUL, which no command line can carry.
Text shell_word(std::string_view bytes);

}  // namespace torva
