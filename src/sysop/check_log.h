// The door's check lines in TRV.LOG, read back: each caller's last check.
// PASSED;hh:mm:ss;mm-dd-yyyy;-=[ ratio ]=- name. The error entries of the
// trap share the file and are counted as the door's failures.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "frame/platform.h"
#include "ratio/check_lines.h"

namespace torva {

// A caller's last check.
struct LastCheck {
  std::string date, time;
  std::string ratio_text;  // empty after a failure with no message since the base
  float ratio = 0.0f;      // its value; infinite for no message
  bool failed = false;
};

// What TORVA knows of a caller whose last check FAILED, and what to give
// back: "SAM: last check FAILED on 01-08-2027, lowered to 5; if the host
// still has 5, give back 20". TORVA knows its check, not the level the host
// holds now. An empty `violator` or `give_back` leaves out what needs it.
Text failed_check_text(std::string_view name, const LastCheck& check, std::string_view violator,
                       std::string_view give_back);

class CheckLog {
 public:
  // Takes the check lines of the log named `name` (a host name), after the
  // logs read before it. Within one log a caller's last line counts, since
  // the node's clock may have been set back between two lines (the end of
  // summer time); between the logs of different nodes the later time
  // stamp counts, and of two at the same moment the log read last. False
  // when there is no such file; other failures raise their error number.
  bool read(Platform& platform, std::string_view name);
  // Takes only the lines whose name ends in `name`: a command about one
  // caller need not index half a million checks to find one.
  void only_for(std::string_view name) { only_ = name; }
  // Valid until the next read.
  const LastCheck* last_of(std::string_view name) const;
  // A name's hash, by which the report finds the records of one name.
  static std::uint64_t hash_of(std::string_view name);
  // The names of the callers with a check, in the order they first appear;
  // each names an entry of last_of. Valid until the next read.
  std::vector<std::string_view> names() const;
  // The lines passed over as damaged, in the order of the logs.
  const std::vector<DamagedLogLine>& damaged() const { return troubles_.damaged; }
  // The door's failed runs the logs tell of (none are taken with only_for).
  const DoorFailures& failures() const { return troubles_.failures; }

 private:
  // An open-addressed table of indexes into checks_, by the name's hash,
  // whose low half is kept too: a look rarely reads the entry of another
  // name, and the table grows without reading the names again.
  // std::unordered_map<std::string, LastCheck> in its place took torva
  // report over a million records and 500 000 check lines from 0.62 -
  // 0.70 s to 0.90 - 1.04 s (report_bench, in turn, load 9 to 15): at the
  // edge of its 1 s, and past it at a loaded moment.
  struct Slot {
    std::uint32_t hash = 0;
    std::uint32_t check = 0;  // index + 1; 0: free
  };
  struct Entry {
    std::string name;
    LastCheck check;
  };
  const Entry* find(std::string_view name) const;
  void grow();
  // One log's lines, each replacing the caller's check before it.
  bool read_lines(Platform& platform, std::string_view name);
  // `by_moment`: only a check stamped no earlier than the one kept replaces it.
  void take(const CheckLine& check, bool by_moment);

  std::vector<Entry> checks_;  // in the order the names first appear
  std::vector<Slot> slots_;    // a power of two of them, at most half taken
  int logs_read_ = 0;
  std::string_view only_;
  LogTroubles troubles_;
};

// The logs named after --log, or the current directory's TRV.LOG, whose
// absence is no check yet; a named log that is missing, or any log that
// cannot be read, ends `command` with its problem line.
// `only`, when not empty: the one caller whose checks are wanted.
CheckLog read_check_logs(Platform& platform, const std::vector<Text>& named, std::string_view command,
                         std::string_view config_name, std::string_view only = {});

}  // namespace torva
