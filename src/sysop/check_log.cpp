#include "sysop/check_log.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <limits>

#include "frame/error.h"
#include "frame/file_queries.h"
#include "frame/numbers.h"
#include "frame/text.h"
#include "sysop/sysop_board.h"

namespace torva {

namespace {

constexpr int kLogSlot = 4;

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
  for (const LastCheck& check : node.checks_)
    take({check.failed, check.time(), check.date(), check.ratio_text(), check.name()}, hash_of(check.name()), true);
  damaged_.insert(damaged_.end(), node.damaged_.begin(), node.damaged_.end());
  failures_.add(node.failures_);
  ++logs_read_;
  return true;
}

bool CheckLog::read_lines(Platform& platform, std::string_view name) {
  Files& files = platform.files;
  if (!platform.disk.exists(name) && !platform.disk.is_directory(name)) return false;
  refuse_unless_plain(platform, name);
  files.open_text(name, kLogSlot, FileMode::read);
  if (slots_.empty()) grow();
  // A check line is forty bytes at the least: room for a caller a line, up
  // to a million, so that the checks do not move while the log is read.
  if (checks_.empty())
    checks_.reserve(static_cast<size_t>(std::min<long long>(stamp_of(files, kLogSlot).size / 40 + 16, 1 << 20)));
  // Each line's slot is asked for a few lines before the line is taken;
  // the lines are still taken one by one, in their order. The plain loop
  // (this one, the looks and the report's printing without their early
  // reads) took torva report over a million records and 600 000 check
  // lines from 0.69 s to 1.04 s (medians of 15, in turn; in make bench
  // 0.43 - 0.57 s to 0.63 - 0.76 s), past its 1 s, though with 4 % fewer
  // instructions (2.34 G against 2.44 G).
  constexpr size_t kAhead = 16;
  struct Pending {
    CheckLine check;
    std::uint64_t hash;
  };
  std::array<Pending, kAhead> pending;
  size_t queued = 0, taken = 0;
  auto take_pending = [&] {
    const Pending& next = pending[taken++ % kAhead];
    take(next.check, next.hash, false);
  };
  long number = 0;
  for (std::string_view ahead; !(ahead = files.lines_ahead(kLogSlot)).empty();) {
    for (std::string_view rest = ahead; !rest.empty();) {
      const std::string_view text = take_line(rest).text;
      ++number;
      if (std::string_view what = line_damage(text, rest.data() == text.data() + text.size()); !what.empty()) {
        damaged_.push_back({Text(name), number, what});
        continue;
      }
      if (!only_.empty() && !text.ends_with(only_)) continue;
      std::optional<CheckLine> check = parse_check_line(text);
      if (!check) {
        failures_.take(text, name);
        continue;
      }
      if (queued - taken == kAhead) take_pending();
      const std::uint64_t hash = hash_of(check->name);
      __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]);
      pending[queued++ % kAhead] = {*check, hash};
    }
    while (taken < queued) take_pending();  // before the lines' bytes go
    files.skip_read(kLogSlot, ahead.size());
  }
  files.close_file(kLogSlot);
  return true;
}

void CheckLog::take(const CheckLine& check, std::uint64_t hash, bool by_moment) {
  std::uint32_t& slot = slot_of(check.name, hash)->check;
  const size_t size = check.date.size() + check.time.size() + check.ratio.size();
  LastCheck* kept = nullptr;
  if (slot != 0) {
    kept = &checks_[slot - 1];
    // The logs are taken in their order, so of two checks at the same
    // moment the one kept is from the earlier log and gives way.
    if (by_moment && moment_of(check.date, check.time) < moment_of(kept->date(), kept->time())) return;
    if (size > size_t{kept->date_size_} + kept->time_size_ + kept->ratio_size_) {
      // Too long for the place of the one before: the name goes along.
      char* text = store_.room(kept->name_size_ + size);
      std::copy_n(kept->text_, kept->name_size_, text);
      kept->text_ = text;
    }
  } else {
    checks_.emplace_back();
    kept = &checks_.back();
    kept->name_size_ = static_cast<std::uint32_t>(check.name.size());
    kept->text_ = store_.room(check.name.size() + size);
    std::copy(check.name.begin(), check.name.end(), kept->text_);
    slot = static_cast<std::uint32_t>(checks_.size());
  }
  char* at = kept->text_ + kept->name_size_;
  for (std::string_view part : {check.date, check.time, check.ratio}) at = std::copy(part.begin(), part.end(), at);
  kept->date_size_ = static_cast<std::uint32_t>(check.date.size());
  kept->time_size_ = static_cast<std::uint32_t>(check.time.size());
  kept->ratio_size_ = static_cast<std::uint32_t>(check.ratio.size());
  kept->ratio = ratio_value(check.ratio);
  kept->failed = check.failed;
  if (checks_.size() * 2 > slots_.size()) grow();
}

CheckLog::Slot* CheckLog::slot_of(std::string_view name, std::uint64_t hash) {
  const size_t mask = slots_.size() - 1;
  const std::uint32_t low = static_cast<std::uint32_t>(hash);
  for (size_t at = low & mask;; at = (at + 1) & mask) {
    Slot& slot = slots_[at];
    if (slot.check == 0) {
      slot.hash = low;
      return &slot;
    }
    if (slot.hash == low && checks_[slot.check - 1].name() == name) return &slot;
  }
}

const LastCheck* CheckLog::find(std::string_view name, std::uint64_t hash) const {
  if (slots_.empty()) return nullptr;  // nothing read: a look that finds nothing
  const size_t mask = slots_.size() - 1;
  const std::uint32_t low = static_cast<std::uint32_t>(hash);
  for (size_t at = low & mask;; at = (at + 1) & mask) {
    const Slot& slot = slots_[at];
    if (slot.check == 0) return nullptr;
    if (slot.hash == low && checks_[slot.check - 1].name() == name) return &checks_[slot.check - 1];
  }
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

void CheckLog::look_up(const std::string_view* names, const std::uint64_t* hashes, const LastCheck** found,
                       size_t count) const {
  // Each step reads only what an earlier step has brought in: the slot,
  // then the check it points to and the check's text.
  constexpr size_t kSlotsAhead = 16, kChecksAhead = 8, kTextsAhead = 4;
  if (slots_.empty()) {
    std::fill_n(found, count, nullptr);
    return;
  }
  const size_t mask = slots_.size() - 1;
  for (size_t i = 0; i < count; ++i) {
    if (i + kSlotsAhead < count) __builtin_prefetch(&slots_[hashes[i + kSlotsAhead] & mask]);
    if (i + kChecksAhead < count)
      if (std::uint32_t check = slots_[hashes[i + kChecksAhead] & mask].check) __builtin_prefetch(&checks_[check - 1]);
    if (i + kTextsAhead < count)
      if (std::uint32_t check = slots_[hashes[i + kTextsAhead] & mask].check)
        __builtin_prefetch(checks_[check - 1].text_);
    found[i] = find(names[i], hashes[i]);
  }
}

std::uint64_t CheckLog::hash_of(std::string_view name) {
  // Eight bytes at a time, each folded in by a multiplication, the whole
  // mixed at the end so that every byte reaches the low bits the table
  // uses. A name of eight bytes or more ends with its last eight, which may
  // overlap the word before.
  auto word_at = [](const char* at) {
    std::uint64_t word = 0;
    std::memcpy(&word, at, sizeof word);
    return word;
  };
  auto fold = [](std::uint64_t h, std::uint64_t word) {
    h = (h ^ word) * 0xBF58476D1CE4E5B9u;
    return h ^ (h >> 31);
  };
  std::uint64_t h = name.size() * 0x9E3779B97F4A7C15u;
  const char* at = name.data();
  size_t left = name.size();
  if (left >= 8) {
    for (; left > 8; at += 8, left -= 8) h = fold(h, word_at(at));
    h = fold(h, word_at(at + left - 8));
  } else {
    std::uint64_t word = 0;
    for (size_t i = 0; i < left; ++i) word |= std::uint64_t{static_cast<unsigned char>(at[i])} << 8 * i;
    h = fold(h, word);
  }
  h ^= h >> 29;
  h *= 0x94D049BB133111EBu;
  return h ^ (h >> 32);
}

const LastCheck* CheckLog::last_of(std::string_view name) const { return find(name, hash_of(name)); }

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
