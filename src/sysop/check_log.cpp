#include "sysop/check_log.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "frame/error.h"
#include "frame/file_queries.h"
#include "frame/numbers.h"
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

// The door writes the ratio as a plain decimal (".9", "4.33"); anything
// else is read as the door reads numbers.
float ratio_value(std::string_view text) {
  if (text.empty()) return std::numeric_limits<float>::infinity();
  float value = 0.0f;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  if (error == std::errc{} && end == text.data() + text.size()) return value;
  return static_cast<float>(number_value(text));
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
  if (slots_.empty()) grow();
  // A check line is forty bytes at the least: room for a caller a line, up
  // to a million, so that the checks do not move while the log is read.
  if (checks_.empty())
    checks_.reserve(static_cast<size_t>(std::min<long long>(stamp_of(files, kLogSlot).size / 40 + 16, 1 << 20)));
  long number = 0;
  for_each_line(files, kLogSlot, [&](std::string_view text) {
    ++number;
    std::optional<CheckLine> check = parse_check_line(text);
    if (!check) return;
    LastCheck seen;
    seen.failed = check->failed;
    seen.moment = moment_of(check->date, check->time);
    seen.log = log;
    seen.line = number;
    const std::uint64_t hash = std::hash<std::string_view>{}(check->name);
    Slot* slot = slot_of(check->name, hash);
    if (slot->check != 0 && !later(seen, checks_[slot->check - 1])) return;
    // Kept whole, so that its parts stay views of one stored text.
    CheckLine kept = *parse_check_line(store_.keep(text));
    seen.date = kept.date;
    seen.time = kept.time;
    seen.ratio_text = kept.ratio;
    seen.ratio = ratio_value(kept.ratio);
    if (slot->check != 0) {
      seen.name = checks_[slot->check - 1].name;
      checks_[slot->check - 1] = seen;
      return;
    }
    seen.name = kept.name;
    checks_.push_back(seen);
    *slot = {hash, seen.name, static_cast<std::uint32_t>(checks_.size())};
    if (checks_.size() * 2 > slots_.size()) grow();
  });
  return true;
}

CheckLog::Slot* CheckLog::slot_of(std::string_view name, std::uint64_t hash) {
  return const_cast<Slot*>(static_cast<const CheckLog*>(this)->slot_of(name, hash));
}

const CheckLog::Slot* CheckLog::slot_of(std::string_view name, std::uint64_t hash) const {
  static const Slot kFree{};
  if (slots_.empty()) return &kFree;  // nothing read: a look that finds nothing
  const size_t mask = slots_.size() - 1;
  for (size_t at = hash & mask;; at = (at + 1) & mask) {
    const Slot& slot = slots_[at];
    if (slot.check == 0 || (slot.hash == hash && slot.name == name)) return &slot;
  }
}

void CheckLog::grow() {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(old.empty() ? 1024 : old.size() * 4, Slot{});
  const size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.check == 0) continue;
    size_t at = slot.hash & mask;
    while (slots_[at].check != 0) at = (at + 1) & mask;
    slots_[at] = slot;
  }
}

void CheckLog::look_up(const std::vector<std::string_view>& names, std::vector<const LastCheck*>& found) const {
  constexpr size_t kSlotsAhead = 16, kNamesAhead = 8;
  found.assign(names.size(), nullptr);
  if (slots_.empty()) return;
  const size_t n = names.size(), mask = slots_.size() - 1;
  std::vector<std::uint64_t> hashes(n);
  for (size_t i = 0; i < n; ++i) hashes[i] = std::hash<std::string_view>{}(names[i]);
  for (size_t i = 0; i < n; ++i) {
    if (i + kSlotsAhead < n) __builtin_prefetch(&slots_[hashes[i + kSlotsAhead] & mask]);
    if (i + kNamesAhead < n) __builtin_prefetch(slots_[hashes[i + kNamesAhead] & mask].name.data());
    const Slot* slot = slot_of(names[i], hashes[i]);
    if (slot->check != 0) found[i] = &checks_[slot->check - 1];
  }
}

const LastCheck* CheckLog::last_of(std::string_view name) const {
  const Slot* slot = slot_of(name, std::hash<std::string_view>{}(name));
  return slot->check == 0 ? nullptr : &checks_[slot->check - 1];
}

CheckLog read_check_logs(Platform& platform, const std::vector<Text>& named, std::string_view command,
                         std::string_view config_name) {
  CheckLog log;
  const std::vector<Text> names = named.empty() ? std::vector<Text>{"TRV.LOG"} : named;
  for (size_t i = 0; i < names.size(); ++i) {
    try {
      if (!log.read(platform, names[i], static_cast<int>(i)) && !named.empty())
        give_up(command, names[i] + ": no such log; name each node's TRV.LOG after --log");
    } catch (const TorvaError& error) {
      give_up_on(platform, command, BoardFile::log, names[i], error, config_name);
    }
  }
  return log;
}

}  // namespace torva
