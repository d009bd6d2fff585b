// A walk over the lines of a file open for reading, for the long
// files a mode scans, copies and traces line by line (the user file). The
// read-ahead views, the offsets and the copy through the system stay in
// here; each step still works a whole run of lines at once, so a million
// lines cost little more than the bytes they hold.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/line_split.h"
#include "files/files.h"

namespace torva {

class LineCursor {
 public:
  explicit LineCursor(TextFile& file) : file_(file) {}

  // A line met by find: its number among the lines walked over by this
  // find (from 1; 0 when the file ended first) and its text.
  struct Found {
    long line = 0;
    std::string text;
  };
  // Walks on up to and over the first line that `matches` holds.
  template <typename Match>
  Found find(Match&& matches) {
    long n = 0;
    for (std::string_view ahead; !(ahead = file_.lines_ahead()).empty();) {
      for (std::string_view rest = ahead; !rest.empty();) {
        SplitLine line = take_line(rest);
        ++n;
        if (matches(line.text)) {
          Found found{n, std::string(line.text)};
          file_.skip_read(ahead.size() - rest.size());
          return found;
        }
      }
      file_.skip_read(ahead.size());
    }
    return {};
  }

  // The next line, walked over; error 62 at the end of the file. The view
  // is valid until the cursor moves on.
  std::string_view take() { return file_.read_line_view(); }

  // Copies the next `count` lines (every line left when count is negative)
  // to the end of the file written on `to`. Lines that end in CR LF
  // stand there exactly as here, copied through by the system in runs, as
  // cp would; any other line is written with CR LF, and a line holding a
  // DOS end mark without it, so that a DOS reader of the copy reads every
  // line. Error 62 when fewer than `count` lines are left.
  void copy_to(TextFile& to, long count);

  // Walks over the next `count` lines (every line left when negative),
  // handing them to `take_run` a run of whole lines at a time, as they
  // stand in the file.
  template <typename TakeRun>
  void walk(long count, TakeRun&& take_run) {
    while (count != 0) {
      std::string_view ahead = file_.lines_ahead();
      if (ahead.empty()) return;
      // To the end of the file, every line read ahead goes at once, uncounted.
      std::string_view lines = ahead;
      if (count > 0) {
        std::string_view rest = ahead;
        for (; count != 0 && !rest.empty(); --count) take_line(rest);
        lines = ahead.substr(0, ahead.size() - rest.size());
      }
      take_run(lines);
      file_.skip_read(lines.size());
    }
  }

 private:
  TextFile& file_;
};

}  // namespace torva
