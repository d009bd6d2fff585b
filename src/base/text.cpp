/*
 * Cuts, searches, re-cases, wraps and shell-quotes byte strings, keeping no state between calls.
 * The cutting and searching functions take signed positions and lengths, so that a negative one is
 * caught before it turns into an unsigned offset. Letters change case by ASCII range alone, so
 * CP437 bytes above 127 pass unchanged.
 */
#include "base/text.h"

#include "base/error.h"

namespace torva {

Text left_part(std::string_view text, long n) {
  // Cast to size_t, a negative n would become huge and bring back the whole text; an n past the
  // end does so rightly.
  if (n < 0) raise_error(kIllegalCall);
  return Text(text.substr(0, static_cast<size_t>(n)));
}

Text middle_part(std::string_view text, long p, long n) {
  if (p < 1) raise_error(kIllegalCall);
  size_t start = static_cast<size_t>(p - 1);
  if (start >= text.size()) return {};
  return Text(n < 0 ? text.substr(start) : text.substr(start, static_cast<size_t>(n)));
}

long search(std::string_view text, std::string_view wanted, long p) {
  if (p < 1) raise_error(kIllegalCall);
  size_t start = static_cast<size_t>(p - 1);
  // A start just past the last character still goes to find, so an empty `wanted` is found there:
  // p = 4 in "abc" gives 4, p = 5 gives 0.
  if (start > text.size()) return 0;
  size_t at = text.find(wanted, start);
  return at == std::string_view::npos ? 0 : static_cast<long>(at) + 1;
}

Text upper_case(std::string_view text) {
  Text out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

Text lower_case(std::string_view text) {
  Text out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

Text strip_leading_blanks(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  return Text(text.substr(i));
}

Text strip_trailing_blanks(std::string_view text) {
  size_t n = text.size();
  while (n > 0 && text[n - 1] == ' ') --n;
  return Text(text.substr(0, n));
}

Text character(int code) {
  if (code < 0 || code > 255) raise_error(kIllegalCall);
  return Text(1, static_cast<char>(code));
}

std::vector<Text> broken_at_blanks(std::string_view text, size_t width) {
  std::vector<Text> lines;
  while (text.size() > width && width > 0) {
    // Looking from index `width` itself lets a line be exactly full: "ab cd" at width 2 breaks at
    // index 2 into "ab" and "cd". A blank at index 0 would give an empty line, so that case is cut
    // hard at the width.
    size_t cut = text.rfind(' ', width);
    if (cut == 0 || cut == std::string_view::npos) {
      lines.emplace_back(text.substr(0, width));
      text.remove_prefix(width);
      continue;
    }
    lines.emplace_back(text.substr(0, cut));
    text.remove_prefix(cut + 1);
  }
  lines.emplace_back(text);
  return lines;
}

Text shell_word(std::string_view bytes) {
  Text out;
  enum { none, in_quotes, escaped } open = none;
  auto close = [&] {
    if (open == in_quotes) out += '\'';
    if (open == escaped) out += "')\"";
    open = none;
  };
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\'') {
      close();
      out += "\\'";
    } else if ((byte >= 0x20 && byte < 0x7F) || c == '\n') {  // "$(...)" would drop a last LF
      if (open != in_quotes) {
        close();
        out += '\'';
        open = in_quotes;
      }
      out += c;
    } else {
      if (open != escaped) {
        close();
        out += "\"$(printf '";
        open = escaped;
      }
      out += '\\';
      // Three octal digits, high bits first: byte 27 becomes \033.
      for (int shift = 6; shift >= 0; shift -= 3) out += static_cast<char>('0' + ((byte >> shift) & 7));
    }
  }
  close();
  return out.empty() ? "''" : out;
}

}  // namespace torva
