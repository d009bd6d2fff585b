// The door's check lines in TRV.LOG, read back: each caller's last check.
// PASSED;hh:mm:ss;mm-dd-yyyy;-=[ ratio ]=- name. The error entries of the
// trap share the file and are passed over.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "frame/platform.h"
#include "frame/text.h"

namespace torva {

struct CheckLine {
  bool failed = false;
  std::string_view time, date, ratio, name;
};
std::optional<CheckLine> parse_check_line(std::string_view line);

struct LastCheck {
  bool failed = false;
  Text date, time;
  Text ratio_text;  // empty after a failure with no message since the base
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
  size_t callers() const { return by_name_.size(); }

 private:
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, LastCheck, Hash, std::equal_to<>> by_name_;
};

}  // namespace torva
