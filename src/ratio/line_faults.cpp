/*
 * Judges the configuration line by line and gathers what it finds as data, so one pass reports
 * several faults instead of stopping at the first. judge_config first puts the raw texts into a
 * Config, then takes the violator level, the two numbers and the checked levels in that order,
 * filling in the numeric fields as it goes. The wording for levels comes from level_fault, that
 * for numbers from number_line_fault, which hands back the value as well as the fault. The watched
 * levels are worked out from the Config, so the texts must be in place before that step.
 */
#include "ratio/line_faults.h"

#include <cstdint>
#include <optional>

#include "base/error.h"
#include "base/numbers.h"
#include "base/text.h"

namespace torva {

namespace {

// What is wrong with line 5 (the ratio) or 6 (the calls before checking) as
// the door reads it, if anything; the number the door reads goes to `value`.
std::optional<LineFault> number_line_fault(int n, std::string_view line, std::int32_t& value) {
  struct NumberLine {
    const char* name;
    const char* example;
  };
  static const NumberLine kLines[] = {{"the post/call ratio", "3 (one message every 3 calls)"},
                                      {"the calls before checking", "5"}};
  const NumberLine& what = kLines[n == 5 ? 0 : 1];
  auto fault = [&](Text wrong, Text door) {
    return LineFault{LineFault::Kind::number, n, what.name + std::string(" ") + wrong, std::move(door),
                     "type a whole number, such as " + std::string(what.example)};
  };
  const std::int32_t least = kConfigTable[static_cast<size_t>(n - 1)].least;
  const NumberAnswer read = read_number_answer(line, least);
  // Stored before the fault is looked at, so the caller's field is set even when the line is
  // reported.
  value = read.value;
  switch (read.fault) {
    case NumberAnswer::Fault::empty:
      return fault("is empty", "the door stops with error 62 at every log-on (location 1420)");
    case NumberAnswer::Fault::out_of_range:
      return fault(quoted(line) + " is out of range", "the door stops with error 6 at every log-on (location 1420)");
    default: break;
  }
  const bool plain = read.fault != NumberAnswer::Fault::not_whole;
  Text reads = "the door reads it as " + std::to_string(value);
  if (n == 5 && value < least) {
    return fault(quoted(line) + (plain ? " is below 1" : " is not a whole number"),
                 reads + ", a ratio below 1, and every tested caller fails");
  }
  if (n == 6 && value < least) {
    return fault(quoted(line) + (plain ? " is below 0" : " is not a whole number"),
                 reads + " and checks callers from their first counted call");
  }
  // Reached by a fraction whose value still meets the least: the door works with it, but with
  // another number than the one typed.
  if (!plain) return fault(quoted(line) + " is not a whole number", reads);
  return std::nullopt;
}

}  // namespace

std::optional<Text> level_fault(std::string_view level) {
  std::optional<Text> reason = level_reason(level);
  // An empty level has nothing to quote, so its reason stands alone.
  if (reason && !level.empty()) return quoted(level) + " " + *reason;
  return reason;
}

ConfigReading judge_config(const ConfigText& text) {
  ConfigReading reading;
  Config& config = reading.config;
  std::vector<LineFault>& faults = reading.faults;
  place_config_texts(config, text.lines);
  const int present = static_cast<int>(text.present);
  if (present >= 4) {
    if (std::optional<Text> fault = level_fault(config.violator_level)) {
      faults.push_back({LineFault::Kind::violator_level, 4, "the violator level " + *fault,
                        "the door writes " + quoted(config.violator_level) +
                            " as a failing caller's level into SFDOORS.DAT",
                        "type the level as digits alone, such as 5"});
    }
    // A level that gives no number leaves violator_value at 0, and the lines after it are still
    // judged.
    try {
      config.violator_value = to_int32(number_value(config.violator_level));
    } catch (const TorvaError&) {
    }
  }
  for (int n : {5, 6}) {
    std::int32_t& value = n == 5 ? config.required_ratio : config.calls_before_check;
    if (present < n) continue;
    if (std::optional<LineFault> fault = number_line_fault(n, text.lines[static_cast<size_t>(n - 1)], value)) {
      faults.push_back(std::move(*fault));
    }
  }
  const std::vector<WatchedLevel> watched = watched_levels(config);
  for (const WatchedLevel& level : watched) {
    if (level.sound) continue;
    // The host may hold such a level too, but the door keeps no record
    // under it.
    const bool separator = level.level.find_first_of(";,") != Text::npos;
    faults.push_back({LineFault::Kind::checked_level, level.line, "the level to check " + *level_fault(level.level),
                      separator ? "the door tracks no caller at this level"
                                : "the door compares levels as text, so no caller's level ever matches " +
                                      quoted(level.level),
                      "type the level as digits alone, such as 10"});
  }
  // With fewer than 10 lines, the missing levels are not reported as a fault here.
  if (present >= 10 && watched.empty()) {
    faults.push_back({LineFault::Kind::no_checked_level, 10, "no level to check is given",
                      "the door tracks no caller at all",
                      "type the level of the callers to watch on line 10, such as 10"});
  }
  return reading;
}

}  // namespace torva
