#include "sysop/check_log.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <limits>

#include "base/error.h"
#include "base/numbers.h"
#include "base/text.h"
#include "files/file_bytes.h"
#include "files/file_stamp.h"
#include "sysop/sysop_board.h"

namespace torva {

namespace {

// The door writes the ratio as a plain decimal (".9", "4.33"); anything
// else is read as the door reads numbers.
float ratio_value(std::string_view text) {
  if (text.empty()) return std::numeric_limits<float>::infinity();
  float value = 0.0f;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  if (error == std::errc{} && end == text.data() + text.size()) return value;
  return static_cast<float>(number_value(text));
}

}  // namespace

bool CheckLog::read(Platform& platform, std::string_view name) {
  if (logs_read_ == 0) {
    if (!read_lines(platform, name)) return false;
    ++logs_read_;
    return true;
  }
  // Another node's log: its own last lines first, then the later stamp of
  // each caller's two.
  CheckLog node;
  node.only_ = only_;
  if (!node.read_lines(platform, name)) return false;
  for (const auto& [caller, check] : node.checks_)
    take({check.failed, check.time, check.date, check.ratio_text, caller}, true);
  troubles_.damaged.insert(troubles_.damaged.end(), node.troubles_.damaged.begin(), node.troubles_.damaged.end());
  troubles_.failures.add(node.troubles_.failures);
  ++logs_read_;
  return true;
}

bool CheckLog::read_lines(Platform& platform, std::string_view name) {
  if (!platform.disk.exists(name) && !platform.disk.is_directory(name)) return false;
  try {
    refuse_unless_plain(platform, name);
  } catch (const NotPlainFile& odd) {
    // A log linked to /dev/null, to do without one, holds no checks.
    if (odd.character_device()) return true;
    throw;
  }
  TextFile log = platform.files.open(name, FileMode::read);
  // A check line is forty bytes at the least: room for a caller a line, up
  // to a million, so that the checks are not moved as they come.
  if (checks_.empty() && only_.empty())
    checks_.reserve(static_cast<size_t>(std::min<long long>(stamp_of(log).size / 40 + 16, 1 << 20)));
  read_log_lines(log, name, only_, troubles_, [this](const CheckLine& check) { take(check, false); });
  return true;
}

void CheckLog::take(const CheckLine& check, bool by_moment) {
  if (slots_.empty()) grow();
  const std::uint64_t hash = hash_of(check.name);
  const size_t mask = slots_.size() - 1;
  const auto low = static_cast<std::uint32_t>(hash);
  size_t at = low & mask;
  for (; slots_[at].check != 0; at = (at + 1) & mask)
    if (slots_[at].hash == low && checks_[slots_[at].check - 1].name == check.name) break;
  if (slots_[at].check == 0) {
    checks_.push_back({std::string(check.name), {}});
    slots_[at] = {low, static_cast<std::uint32_t>(checks_.size())};
  } else if (const LastCheck& kept = checks_[slots_[at].check - 1].check;
             by_moment && moment_of(check.date, check.time) < moment_of(kept.date, kept.time)) {
    // The logs are taken in their order, so of two checks at the same
    // moment the one kept is from the earlier log and gives way.
    return;
  }
  LastCheck& last = checks_[slots_[at].check - 1].check;
  last.date = check.date;
  last.time = check.time;
  last.ratio_text = check.ratio;
  last.ratio = ratio_value(check.ratio);
  last.failed = check.failed;
  if (checks_.size() * 2 > slots_.size()) grow();
}

void CheckLog::grow() {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(old.empty() ? 1024 : old.size() * 2, Slot{});
  const size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.check == 0) continue;
    size_t at = slot.hash & mask;
    while (slots_[at].check != 0) at = (at + 1) & mask;
    slots_[at] = slot;
  }
}

const CheckLog::Entry* CheckLog::find(std::string_view name) const {
  if (slots_.empty()) return nullptr;  // nothing read
  const size_t mask = slots_.size() - 1;
  const auto low = static_cast<std::uint32_t>(hash_of(name));
  for (size_t at = low & mask; slots_[at].check != 0; at = (at + 1) & mask)
    if (slots_[at].hash == low && checks_[slots_[at].check - 1].name == name) return &checks_[slots_[at].check - 1];
  return nullptr;
}

Text failed_check_text(std::string_view name, const LastCheck& check, std::string_view violator,
                       std::string_view give_back) {
  Text text = Text(name) + ": last check FAILED on " + check.date;
  if (violator.empty()) return text;
  text += ", lowered to " + Text(violator);
  if (!give_back.empty()) text += "; if the host still has " + Text(violator) + ", give back " + Text(give_back);
  return text;
}

const LastCheck* CheckLog::last_of(std::string_view name) const {
  const Entry* found = find(name);
  return found ? &found->check : nullptr;
}

std::vector<std::string_view> CheckLog::names() const {
  std::vector<std::string_view> names;
  names.reserve(checks_.size());
  for (const Entry& entry : checks_) names.push_back(entry.name);
  return names;
}

std::uint64_t CheckLog::hash_of(std::string_view name) { return std::hash<std::string_view>{}(name); }

CheckLog read_check_logs(Platform& platform, const std::vector<Text>& named, std::string_view command,
                         std::string_view config_name, std::string_view only) {
  CheckLog log;
  log.only_for(only);
  const std::vector<Text> names = named.empty() ? std::vector<Text>{"TRV.LOG"} : named;
  for (size_t i = 0; i < names.size(); ++i) {
    try {
      if (!log.read(platform, names[i]) && !named.empty())
        give_up(command, names[i] + ": no such log; name each node's TRV.LOG after --log");
    } catch (const TorvaError& error) {
      give_up_on(platform, command, BoardFile::log, names[i], error, config_name);
    }
  }
  return log;
}

}  // namespace torva
