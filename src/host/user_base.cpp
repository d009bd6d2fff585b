/*
 * Turns the caller file into a list of records and back. A malformed line makes loading throw, and
 * empty lines are skipped. Changes made through the records that find and add hand out reach the
 * disk only through save.
 */
#include "host/user_base.h"

#include <fstream>
#include <sstream>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "base/line_split.h"
#include "base/text.h"
#include "files/replace.h"

namespace torva::host {

std::optional<std::int32_t> whole_number(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (!all_digits(text)) return std::nullopt;
  std::int64_t value = 0;
  for (char c : text) {
    value = value * 10 + (c - '0');
    // Checked at each digit, so a long run of digits stops here before the 64-bit value can
    // overflow: 2147483648 gives nothing.
    if (value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  }
  return static_cast<std::int32_t>(value);
}

UserBase UserBase::load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(path + " cannot be read; is this a board made by sfhost new?");
  std::ostringstream bytes;
  bytes << in.rdbuf();
  UserBase base;
  int number = 0;
  const std::string text = bytes.str();
  for (std::string_view line_view : split_lines(text)) {
    const std::string line(line_view);
    ++number;
    if (line.empty()) continue;
    std::optional<std::int32_t> fields[3];
    size_t start = 0;
    for (std::optional<int>& field : fields) {
      size_t end = line.find(';', start);
      if (end == std::string::npos) break;
      field = whole_number(std::string_view(line).substr(start, end - start));
      start = end + 1;
    }
    // A missing or bad number leaves its field empty, and `start` at the end of the line means
    // there is no name. Only the first three semicolons split, so "10;0;3;A;B" is the caller
    // "A;B".
    if (!fields[0] || !fields[1] || !fields[2] || start >= line.size()) {
      throw std::runtime_error(path + " line " + std::to_string(number) + " is not level;messages;calls;name");
    }
    base.callers_.push_back(Caller{line.substr(start), *fields[0], *fields[1], *fields[2]});
  }
  return base;
}

void UserBase::save(const std::string& path) const {
  std::string bytes;
  for (const Caller& c : callers_) {
    bytes += std::to_string(c.level) + ";" + std::to_string(c.messages) + ";" + std::to_string(c.calls) + ";" + c.name +
             "\r\n";
  }
  if (int error = replace_whole_file(path, bytes); error != 0) {
    throw std::runtime_error(path + " cannot be written: " + std::string(std::strerror(error)));
  }
}

Caller* UserBase::find(std::string_view name) {
  for (Caller& c : callers_) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

// Growing the list can move the records, so pointers and references taken earlier must not be used
// after this.
Caller& UserBase::add(std::string_view name, std::int32_t level) {
  return callers_.emplace_back(Caller{std::string(name), level});
}

// Works from the record's address, so `caller` must be the one in this list, not a copy.
int UserBase::number_of(const Caller& caller) const { return static_cast<int>(&caller - callers_.data()) + 1; }

}  // namespace torva::host
