// The door's check lines in TRV.LOG, read back, by the report and the
// board check alike: PASSED;hh:mm:ss;mm-dd-yyyy;-=[ ratio ]=- name. The
// error entries of the trap share the file: they are no check lines, but
// each tells of a failed run.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/line_split.h"
#include "base/text.h"
#include "files/files.h"
#include "frame/platform.h"

namespace torva {

struct CheckLine {
  bool failed = false;
  std::string_view time, date, ratio, name;
};
std::optional<CheckLine> parse_check_line(std::string_view line);

// yyyymmddhhmmss from mm-dd-yyyy and hh:mm:ss, or -1: the moments of two
// nodes' lines compared.
long long moment_of(std::string_view date, std::string_view time);

// A line of a log no check is taken from: a last line the log ends inside
// (an append cannot be made atomic, and a power cut may keep part of it)
// or a line holding a hole, NUL bytes where the disk never wrote a block.
// A whole line the door adds after it starts on a line of its own. The
// door itself writes a NUL only as part of a caller's name, so a NUL
// there is the caller's, not a hole; a hole shows in the outcome, the
// stamp or the ratio, or as a line of NULs alone.
struct DamagedLogLine {
  Text log;
  long line = 0;
  std::string_view what;
};
// What is wrong with a log line, or nothing; `open_at_end`: the file ends
// inside it.
std::string_view line_damage(std::string_view text, bool open_at_end);

// The runs the door's trap ended, from its error entries: the stamp line
// "ERROR OCCURRED AT: hh:mm:ss mm-dd-yyyy" and the number line
// "====[  53  1400]====" after it. A number line whose stamp was lost
// still counts, without a date.
struct DoorFailure {
  int error = 0;
  long long location = 0;
  Text date, time;
  Text log;  // the log it was read from
};
class DoorFailures {
 public:
  // A line of the log `log` that is no check line.
  void take(std::string_view line, std::string_view log);
  // Another node's log: the later stamp is the last failure; of two at the
  // same moment, the log read last.
  void add(const DoorFailures& other);
  long count() const { return count_; }
  const DoorFailure& last() const { return last_; }
  // "the door failed 2 times" and "error 71 at 1500 on 01-08-2027, disk
  // not ready", the last failure, as the two halves of one line.
  Text tally() const;
  Text last_text() const;
  // Both, after "; last: " (or ": " for one failure); empty when the door
  // never failed.
  Text summary() const;

 private:
  long count_ = 0;
  DoorFailure last_;
  std::optional<std::pair<Text, Text>> stamp_;  // date and time, awaiting the number line
};

// What a log holds besides the checks: its damaged lines and the door's
// failures.
struct LogTroubles {
  std::vector<DamagedLogLine> damaged;
  DoorFailures failures;
};

// The one reader of a log's lines, for the report and the board check
// alike: reads the log open on `log` (named `name` in what it finds) to its
// end, each damaged line and each failure the trap's entries tell of into
// `troubles`, each check line to `on_check`. With `only` not empty, a line
// that does not end in it is passed over unless it is damaged. The lines are
// taken in runs as read ahead, never copied, so a log of a million lines
// costs little more than its bytes.
template <typename OnCheck>
void read_log_lines(TextFile& log, std::string_view name, std::string_view only, LogTroubles& troubles,
                    OnCheck&& on_check) {
  long number = 0;
  for (std::string_view ahead; !(ahead = log.lines_ahead()).empty();) {
    for (std::string_view rest = ahead; !rest.empty();) {
      const std::string_view text = take_line(rest).text;
      ++number;
      if (std::string_view what = line_damage(text, rest.data() == text.data() + text.size()); !what.empty()) {
        troubles.damaged.push_back({Text(name), number, what});
        continue;
      }
      if (!only.empty() && !text.ends_with(only)) continue;
      if (std::optional<CheckLine> check = parse_check_line(text)) {
        on_check(*check);
      } else {
        troubles.failures.take(text, name);
      }
    }
    log.skip_read(ahead.size());
  }
}

// A log's troubles, the check lines passed over. Nothing when there is no
// such file. Raises the error number of a failure to read it.
LogTroubles log_troubles(Platform& platform, std::string_view name);

}  // namespace torva
