#include "ratio/check_lines.h"

#include <cstdint>
#include <limits>

#include "base/error.h"
#include "base/numbers.h"
#include "ratio/log_append.h"

namespace torva {

namespace {

constexpr std::string_view kStampLead = "ERROR OCCURRED AT: ";
constexpr std::string_view kNumbersLead = "====[ ", kNumbersEnd = "]====";

// The value of a run of digits, or -1 when it is not all digits.
long long digits_value(std::string_view text) {
  if (!all_digits(text)) return -1;
  long long value = 0;
  for (char c : text) value = value * 10 + (c - '0');
  return value;
}

// A whole number as number_text writes it ("-5", "53"), or nothing.
std::optional<long long> signed_value(std::string_view text) {
  const bool negative = text.starts_with('-');
  if (negative) text.remove_prefix(1);
  if (text.empty() || text.size() > 11) return std::nullopt;
  const long long value = digits_value(text);
  if (value < 0) return std::nullopt;
  return negative ? -value : value;
}

// The next word of `text` after its blanks, taken off it.
std::string_view take_word(std::string_view& text) {
  const size_t start = std::min(text.find_first_not_of(' '), text.size());
  text.remove_prefix(start);
  const size_t end = std::min(text.find(' '), text.size());
  std::string_view word = text.substr(0, end);
  text.remove_prefix(end);
  return word;
}

// Whether the NUL bytes of a line are a hole the disk left rather than
// part of a name the door wrote.
bool holds_hole(std::string_view text, size_t first_nul) {
  std::string_view body = text;
  if (body.ends_with(kCutLineEnd.front())) body.remove_suffix(1);  // the door's mark after a cut line
  if (body.find_first_not_of('\0') == std::string_view::npos) return true;
  const std::optional<CheckLine> check = parse_check_line(text);
  return !check || first_nul < static_cast<size_t>(check->name.data() - text.data());
}

}  // namespace

long long moment_of(std::string_view date, std::string_view time) {
  if (date.size() != 10 || time.size() != 8 || date[2] != '-' || date[5] != '-' || time[2] != ':' || time[5] != ':')
    return -1;
  long long month = digits_value(date.substr(0, 2)), day = digits_value(date.substr(3, 2));
  long long year = digits_value(date.substr(6, 4));
  long long h = digits_value(time.substr(0, 2)), m = digits_value(time.substr(3, 2));
  long long s = digits_value(time.substr(6, 2));
  if (month < 0 || day < 0 || year < 0 || h < 0 || m < 0 || s < 0) return -1;
  return ((year * 100 + month) * 100 + day) * 1000000 + (h * 100 + m) * 100 + s;
}

std::string_view line_damage(std::string_view text, bool open_at_end) {
  if (const size_t nul = text.find('\0'); nul != std::string_view::npos && holds_hole(text, nul))
    return "holds NUL bytes (blocks the disk never wrote before a power cut)";
  if (open_at_end) return "is cut short: the log ends inside it (a power cut while it was added)";
  if (text.ends_with(kCutLineEnd.front()))
    return "is cut short: the log ended inside it (a power cut while it was added) until the door added a line after "
           "it";
  return {};
}

void DoorFailures::take(std::string_view line, std::string_view log) {
  if (line.starts_with(kStampLead)) {
    std::string_view rest = line.substr(kStampLead.size());
    const std::string_view time = take_word(rest), date = take_word(rest);
    // Only a stamp of the trap's own form is shown, and compared.
    if (moment_of(date, time) < 0) {
      stamp_.reset();
    } else {
      stamp_.emplace(Text(date), Text(time));
    }
    return;
  }
  if (!line.starts_with(kNumbersLead) || !line.ends_with(kNumbersEnd)) return;
  std::string_view rest = line.substr(kNumbersLead.size(), line.size() - kNumbersLead.size() - kNumbersEnd.size());
  const std::optional<long long> error = signed_value(take_word(rest)), location = signed_value(take_word(rest));
  if (!error || !location || !take_word(rest).empty()) return;
  // The door writes the error as a 16-bit number and the location as a
  // 32-bit one: a line holding more is none of its entries.
  if (*error < std::numeric_limits<std::int16_t>::min() || *error > std::numeric_limits<std::int16_t>::max() ||
      *location < std::numeric_limits<std::int32_t>::min() || *location > std::numeric_limits<std::int32_t>::max())
    return;
  ++count_;
  last_ = {static_cast<int>(*error), *location, stamp_ ? stamp_->first : Text(), stamp_ ? stamp_->second : Text(),
           Text(log)};
  stamp_.reset();
}

void DoorFailures::add(const DoorFailures& other) {
  if (other.count_ == 0) return;
  if (count_ == 0 || moment_of(other.last_.date, other.last_.time) >= moment_of(last_.date, last_.time))
    last_ = other.last_;
  count_ += other.count_;
}

Text DoorFailures::tally() const {
  return count_ == 1 ? Text("the door failed once") : "the door failed " + std::to_string(count_) + " times";
}

Text DoorFailures::last_text() const {
  Text text = "error " + std::to_string(last_.error) + " at " + std::to_string(last_.location);
  if (!last_.date.empty()) text += " on " + last_.date;
  return text + ", " + error_meaning(last_.error);
}

Text DoorFailures::summary() const {
  if (count_ == 0) return {};
  return tally() + (count_ == 1 ? ": " : "; last: ") + last_text();
}

LogTroubles log_troubles(Platform& platform, std::string_view name) {
  LogTroubles troubles;
  if (!platform.disk.exists(name)) return troubles;
  TextFile log = platform.files.open(name, FileMode::read);
  read_log_lines(log, name, {}, troubles, [](const CheckLine&) {});
  return troubles;
}

std::optional<CheckLine> parse_check_line(std::string_view line) {
  CheckLine check;
  if (line.starts_with("FAILED;")) {
    check.failed = true;
  } else if (!line.starts_with("PASSED;")) {
    return std::nullopt;
  }
  // Both verdict words with their semicolon are 7 characters long, so one offset serves either.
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
  // Both bracket separators are 5 characters long. From "-=[ 2.5 ]=- ANN LEE" this leaves ratio
  // "2.5" and name "ANN LEE". The fields are views into the caller's line, which must outlive the
  // result.
  check.name = rest.substr(close + 5);
  return check;
}

}  // namespace torva
