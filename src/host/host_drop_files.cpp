#include "host/host_drop_files.h"

#include <cstdio>
#include <vector>

#include "base/line_split.h"

namespace torva::host {

namespace {

std::string two_digits(int n) {
  // Takes the last two digits, so a year 2024 gives "24" and a month 7 gives "07".
  char out[8];
  std::snprintf(out, sizeof out, "%02d", n % 100);
  return out;
}

std::string date_of(const LocalTime& t) {
  return two_digits(t.month) + "/" + two_digits(t.day) + "/" + two_digits(t.year);
}

std::string clock_of(const LocalTime& t) { return two_digits(t.hour) + ":" + two_digits(t.minute); }

// Counts from midnight: 01:02:03 is 3600 + 120 + 3 = 3723.
std::string seconds_of_day(const LocalTime& t) { return std::to_string(t.hour * 3600 + t.minute * 60 + t.second); }

std::string crlf_lines(const std::vector<std::string>& lines) {
  std::string out;
  // The last line gets its CR LF too, and an empty string becomes an empty line that holds its
  // place.
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

// Without a space find returns npos, and substr then gives the whole name.
std::string first_name(const std::string& name) { return name.substr(0, name.find(' ')); }

}  // namespace

std::string door_sys_text(const Caller& c, const CallFacts& f) {
  const std::string today = date_of(f.logged_on);
  return crlf_lines({
      "COM0:",
      "0",
      "8",
      "1",
      "0",
      "Y",
      "N",
      "Y",
      "Y",  // 1-9: a local call
      c.name,
      "Local",
      "000-000-0000",
      "000-000-0000",
      "",  // 10-14
      std::to_string(c.level),
      std::to_string(c.calls),  // 15-16
      today,
      "3600",
      "60",
      "GR",
      "24",
      "N",
      "1",
      "1",  // 17-24
      "12/31/99",
      std::to_string(f.record_number),
      "Z",  // 25-27
      "0",
      "0",
      "0",
      "9999",
      "01/01/70",  // 28-32
      f.board_path,
      f.board_path,
      "SYSOP",
      c.name,
      "00:00",  // 33-37
      "N",
      "N",
      "Y",
      "7",
      "0",
      today,  // 38-43
      clock_of(f.logged_on),
      clock_of(f.logged_on),  // 44-45
      "99",
      "0",
      "0",
      "0",
      "None",
      "0",                         // 46-51
      std::to_string(c.messages),  // 52
  });
}

std::string sfdoors_text(const Caller& c, const CallFacts& f) {
  const std::string now = seconds_of_day(f.logged_on);
  std::vector<std::string> lines = {
      std::to_string(f.record_number),
      c.name,
      "",
      first_name(c.name),
      "0",
      "0",
      "60",
      now,  // 1-8
      f.board_path,
      "TRUE",
      std::to_string(c.level),
      "0",
      "0",
      "60",
      now,
      "0",  // 9-16
      "FALSE",
      "FALSE",
      "FALSE",
      "FALSE",
      "FALSE",  // 17-21
      "1",
      "1",
      "1",
      "0",
      "0",
      "0",
      "0",
      "0",
      "0",  // 22-30
      "000-000-0000",
      "Local",
      "60",
      "0",  // 31-34
  };
  return crlf_lines(lines);
}

std::optional<int> level_from_sfdoors(std::string_view bytes) {
  std::vector<std::string> lines = drop_file_lines(bytes);
  if (lines.size() < 11) return std::nullopt;
  return whole_number(lines[10]);
}

}  // namespace torva::host
