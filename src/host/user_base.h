// The host's own user base, SFHOST.USR in the board directory: one caller a
// line, "level;messages;calls;name" (the name last, so that it may hold any
// character), lines ended by CR LF.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hostfiles/host_files.h"

namespace torva::host {

inline constexpr std::string_view kUserBaseName = kHostUserBase;
// A caller the board has not seen before.
inline constexpr int kNewCallerLevel = 10;

// Numbers are 32-bit, as the door reads them from the drop files.
struct Caller {
  std::string name;
  std::int32_t level = kNewCallerLevel;
  std::int32_t messages = 0;  // messages entered, in all
  std::int32_t calls = 0;     // log-ons, in all
};

class UserBase {
 public:
  // Reads the file at `path`; a line that is not a record is an error.
  static UserBase load(const std::string& path);
  // Replaces the file whole.
  void save(const std::string& path) const;

  // Names are compared exactly, as the door compares them.
  Caller* find(std::string_view name);
  Caller& add(std::string_view name, std::int32_t level = kNewCallerLevel);
  // The record number of a caller (from 1), as the drop files carry it.
  int number_of(const Caller& caller) const;

 private:
  std::vector<Caller> callers_;
};

// A decimal number from 0 to 2147483647, blanks around it allowed; nothing
// otherwise.
std::optional<std::int32_t> whole_number(std::string_view text);

}  // namespace torva::host
