#include "sysop/check_log.h"

#include "frame/error.h"
#include "sysop/sysop_board.h"

namespace torva {

namespace {

constexpr int kLogSlot = 4;

// The value of a run of digits, or -1 when it is not all digits.
long long digits_value(std::string_view text) {
  if (text.empty()) return -1;
  long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

// yyyymmddhhmmss from mm-dd-yyyy and hh:mm:ss, or -1.
long long moment_of(std::string_view date, std::string_view time) {
  if (date.size() != 10 || time.size() != 8 || date[2] != '-' || date[5] != '-' || time[2] != ':' ||
      time[5] != ':')
    return -1;
  long long month = digits_value(date.substr(0, 2)), day = digits_value(date.substr(3, 2));
  long long year = digits_value(date.substr(6, 4));
  long long h = digits_value(time.substr(0, 2)), m = digits_value(time.substr(3, 2));
  long long s = digits_value(time.substr(6, 2));
  if (month < 0 || day < 0 || year < 0 || h < 0 || m < 0 || s < 0) return -1;
  return ((year * 100 + month) * 100 + day) * 1000000 + (h * 100 + m) * 100 + s;
}

bool later(const LastCheck& a, const LastCheck& b) {
  if (a.moment != b.moment) return a.moment > b.moment;
  if (a.log != b.log) return a.log > b.log;
  return a.line > b.line;
}

}  // namespace

std::optional<CheckLine> parse_check_line(std::string_view line) {
  CheckLine check;
  if (line.starts_with("FAILED;")) {
    check.failed = true;
  } else if (!line.starts_with("PASSED;")) {
    return std::nullopt;
  }
  std::string_view rest = line.substr(7);
  size_t semi = rest.find(';');
  if (semi == std::string_view::npos) return std::nullopt;
  check.time = rest.substr(0, semi);
  rest.remove_prefix(semi + 1);
  size_t open = rest.find(";-=[ ");
  if (open == std::string_view::npos) return std::nullopt;
  check.date = rest.substr(0, open);
  rest.remove_prefix(open + 5);
  // The ratio is a number and holds no blank, so the first closing
  // bracket ends it, whatever the name holds.
  size_t close = rest.find(" ]=- ");
  if (close == std::string_view::npos) return std::nullopt;
  check.ratio = rest.substr(0, close);
  check.name = rest.substr(close + 5);
  return check;
}

bool CheckLog::read(Platform& platform, std::string_view name, int log) {
  Files& files = platform.files;
  if (!platform.disk.exists(name) && !platform.disk.is_directory(name)) return false;
  files.open_text(name, kLogSlot, FileMode::read);
  long number = 0;
  for_each_line(files, kLogSlot, [&](std::string_view text) {
    ++number;
    std::optional<CheckLine> check = parse_check_line(text);
    if (!check) return;
    LastCheck seen{check->failed, Text(check->date), Text(check->time), Text(check->ratio),
                   moment_of(check->date, check->time), log, number};
    auto found = by_name_.find(check->name);
    if (found == by_name_.end()) {
      by_name_.emplace(std::string(check->name), std::move(seen));
    } else if (later(seen, found->second)) {
      found->second = std::move(seen);
    }
  });
  return true;
}

const LastCheck* CheckLog::last_of(std::string_view name) const {
  auto found = by_name_.find(name);
  return found == by_name_.end() ? nullptr : &found->second;
}

}  // namespace torva
