// How the board's text files split into lines: CR LF, a lone CR and a lone
// LF each end a line; a last line without a line end is a line. Every
// reader of the board's text files and every face that traces runs of
// lines splits with take_line or take_last_line (the transcript's own pass
// with their two tests, ends_line and crlf_at), so that none can disagree
// with another. The one other rule is the drop files' (drop_file_lines).
// (sfhost's batch reader keeps DOS's own rule, for the reason it gives.)
//
// That rule suits the files the sysop and this program write: the
// configuration, the user file (whose records never hold a line end, since
// a name with CR, LF or Ctrl-Z gets no record) and the host's batch and
// menu files. It forgives a hand-edited file of mixed ends and loses no
// line of it. The host's drop files are another matter: they hold texts a
// caller typed (the name, the city), and a CR or LF a caller slips into one
// of them must not end its line, or every later line moves up by one and the
// door reads another caller's name and the wrong level. (The skip files are
// copied whole, never split.)
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/byte_scan.h"

namespace torva {

// The DOS end-of-file mark: a DOS reader of a file stops at its first one.
inline constexpr char kEndMark = 26;

inline bool holds_end_mark(std::string_view text) { return text.find(kEndMark) != std::string_view::npos; }

// The bytes without the Ctrl-Z that may end them, as DOS editors leave one:
// no part of the file's last line.
inline std::string_view without_end_mark(std::string_view bytes) {
  if (!bytes.empty() && bytes.back() == kEndMark) bytes.remove_suffix(1);
  return bytes;
}

// `text` without its end marks.
inline std::string without_end_marks(std::string_view text) {
  std::string kept;
  kept.reserve(text.size());
  for (char c : text)
    if (c != kEndMark) kept += c;
  return kept;
}

struct SplitLine {
  std::string_view text;
  bool crlf = false;  // it ended in CR LF
};

inline bool ends_line(char c) { return c == '\r' || c == '\n'; }

// Whether the line end at `end` (a CR or LF before `stop`) is CR LF.
inline bool crlf_at(const char* end, const char* stop) { return *end == '\r' && end + 1 != stop && end[1] == '\n'; }

// Takes the first line off a run of whole lines; the last line of a file
// may have no line end.
inline SplitLine take_line(std::string_view& lines) {
  const char* begin = lines.data();
  const char* stop = begin + lines.size();
  const char* end = find_line_end(begin, stop);
  SplitLine line{{begin, static_cast<std::size_t>(end - begin)}};
  if (end != stop) {
    line.crlf = crlf_at(end, stop);
    end += line.crlf ? 2 : 1;
  }
  lines.remove_prefix(static_cast<std::size_t>(end - begin));
  return line;
}

// Whether the last line of `bytes` lacks its line end; "" has no last line.
inline bool last_line_open(std::string_view bytes) {
  return !bytes.empty() && bytes.back() != '\r' && bytes.back() != '\n';
}

// Takes the last line off a run of whole lines, by the same rule read from
// the end: an LF after a CR ends its line with it.
inline std::string_view take_last_line(std::string_view& lines) {
  const char* begin = lines.data();
  const char* end = begin + lines.size();
  if (end != begin && end[-1] == '\n') {
    --end;
    if (end != begin && end[-1] == '\r') --end;
  } else if (end != begin && end[-1] == '\r') {
    --end;
  }
  const char* start = after_last_line_end(begin, end);
  lines = std::string_view(begin, static_cast<std::size_t>(start - begin));
  return {start, static_cast<std::size_t>(end - start)};
}

// The lines of a drop file. A file that holds CR LF anywhere was written by
// a DOS host, which ends every line so: it is split at CR LF alone, and a
// lone CR or LF is part of its line. A file without any is split by the
// board's rule, at each CR and each LF (hosts on other systems end lines
// with one or the other). A last line without a line end is a line; a
// Ctrl-Z that ends the file is no part of it.
inline std::vector<std::string> drop_file_lines(std::string_view bytes) {
  bytes = without_end_mark(bytes);
  const bool dos = bytes.find("\r\n") != std::string_view::npos;
  std::vector<std::string> lines;
  while (!bytes.empty()) {
    if (!dos) {
      lines.emplace_back(take_line(bytes).text);
      continue;
    }
    size_t at = bytes.find("\r\n");
    lines.emplace_back(bytes.substr(0, at));
    bytes.remove_prefix(at == std::string_view::npos ? bytes.size() : at + 2);
  }
  return lines;
}

// Every line of a whole file, without their line ends; a final Ctrl-Z, the
// DOS end mark, is no part of the last one.
inline std::vector<std::string_view> split_lines(std::string_view bytes) {
  bytes = without_end_mark(bytes);
  std::vector<std::string_view> lines;
  while (!bytes.empty()) lines.push_back(take_line(bytes).text);
  return lines;
}

}  // namespace torva
