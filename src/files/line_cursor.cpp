#include "files/line_cursor.h"

#include "base/error.h"

namespace torva {

void LineCursor::copy_to(TextFile& to, long count) {
  // The run of CR LF lines not yet copied, as offsets in the file read.
  long long start = file_.read_offset(), end = start;
  auto copy_run = [&] {
    if (end > start) to.copy_bytes(file_, start, end - start);
    start = end;
  };
  while (count != 0) {
    std::string_view ahead = file_.lines_ahead();
    if (ahead.empty()) {
      if (count > 0) raise_error(kInputPastEnd, file_.path());
      break;
    }
    const long long offset = file_.read_offset();
    // To the end of the file, a window of CR LF lines alone joins the run
    // whole, without being split.
    const bool marks = holds_end_mark(ahead);
    if (count < 0 && !marks && crlf_lines_only(ahead.data(), ahead.data() + ahead.size())) {
      end = offset + static_cast<long long>(ahead.size());
      file_.skip_read(ahead.size());
      continue;
    }
    std::string_view rest = ahead;
    for (; count != 0 && !rest.empty(); --count) {
      SplitLine line = take_line(rest);
      const long long line_end = offset + static_cast<long long>(ahead.size() - rest.size());
      const bool marked = marks && holds_end_mark(line.text);
      if (!line.crlf || marked) {
        copy_run();
        if (marked) {
          to.write_line(without_end_marks(line.text));
        } else {
          to.write_line(line.text);
        }
        start = line_end;
      }
      end = line_end;
    }
    file_.skip_read(ahead.size() - rest.size());
  }
  copy_run();
}

}  // namespace torva
