// The door's check lines in TRV.LOG, read back: each caller's last check.
// PASSED;hh:mm:ss;mm-dd-yyyy;-=[ ratio ]=- name. The error entries of the
// trap share the file and are passed over.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "frame/platform.h"
#include "frame/text.h"
#include "sysop/text_store.h"

namespace torva {

struct CheckLine {
  bool failed = false;
  std::string_view time, date, ratio, name;
};
std::optional<CheckLine> parse_check_line(std::string_view line);

// Views into the log's own store, valid as long as the CheckLog.
struct LastCheck {
  std::string_view name, date, time;
  std::string_view ratio_text;  // empty after a failure with no message since the base
  float ratio = 0.0f;           // its value; infinite for no message
  bool failed = false;
  // Which check came last: the logged moment, then the log, then the line.
  long long moment = -1;
  int log = 0;
  long line = 0;
};

class CheckLog {
 public:
  // Takes the check lines of the log named `name` (a host name), the
  // `log`-th of those read. False when there is no such file; other
  // failures raise their error number.
  bool read(Platform& platform, std::string_view name, int log);
  const LastCheck* last_of(std::string_view name) const;
  // The same for many names: a look costs a few reads from memory far
  // apart, so the looks for the names ahead are started early.
  void look_up(const std::vector<std::string_view>& names, std::vector<const LastCheck*>& found) const;

 private:
  // An open-addressed table of indexes into checks_, by the name's hash.
  // The name is kept in the slot too, so that a look compares it at once.
  struct Slot {
    std::uint64_t hash = 0;
    std::string_view name;
    std::uint32_t check = 0;  // index + 1; 0: free
  };
  Slot* slot_of(std::string_view name, std::uint64_t hash);
  const Slot* slot_of(std::string_view name, std::uint64_t hash) const;
  void grow();

  TextStore store_;
  std::vector<LastCheck> checks_;
  std::vector<Slot> slots_;
};

// The logs named after --log, or the current directory's TRV.LOG, whose
// absence is no check yet; a named log that is missing, or any log that
// cannot be read, ends `command` with its problem line.
CheckLog read_check_logs(Platform& platform, const std::vector<Text>& named, std::string_view command,
                         std::string_view config_name);

}  // namespace torva
