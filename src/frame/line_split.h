// How the board's text files split into lines: CR LF, a lone CR and a lone
// LF each end a line. The readers of files and the faces that trace runs of
// lines all split here, so that they cannot disagree.
#pragma once

#include <string_view>

#include "frame/byte_scan.h"

namespace torva {

struct SplitLine {
  std::string_view text;
  bool crlf = false;  // it ended in CR LF
};

// Takes the first line off a run of whole lines; the last line of a file
// may have no line end.
inline SplitLine take_line(std::string_view& lines) {
  const char* begin = lines.data();
  const char* stop = begin + lines.size();
  const char* end = find_line_end(begin, stop);
  SplitLine line{{begin, static_cast<std::size_t>(end - begin)}};
  if (end != stop) {
    line.crlf = *end == '\r' && end + 1 != stop && end[1] == '\n';
    end += line.crlf ? 2 : 1;
  }
  lines.remove_prefix(static_cast<std::size_t>(end - begin));
  return line;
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

}  // namespace torva
