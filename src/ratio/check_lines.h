// The door's check lines in TRV.LOG, read back, by the report and the
// board check alike: PASSED;hh:mm:ss;mm-dd-yyyy;-=[ ratio ]=- name. The
// error entries of the trap share the file and are no check lines.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "frame/platform.h"
#include "frame/text.h"

namespace torva {

struct CheckLine {
  bool failed = false;
  std::string_view time, date, ratio, name;
};
std::optional<CheckLine> parse_check_line(std::string_view line);

// A line of a log no check is taken from: a last line the log ends inside
// (an append cannot be made atomic, and a power cut may keep part of it)
// or a line holding NUL bytes (blocks the disk never wrote). A whole line
// the door adds after it starts on a line of its own.
struct DamagedLogLine {
  Text log;
  long line = 0;
  std::string_view what;
};
// What is wrong with a log line, or nothing; `open_at_end`: the file ends
// inside it.
std::string_view line_damage(std::string_view text, bool open_at_end);
// The damaged lines of the log `name`, none when there is no such file.
// Raises the error number of a failure to read it.
std::vector<DamagedLogLine> damaged_log_lines(Platform& platform, std::string_view name);

}  // namespace torva
