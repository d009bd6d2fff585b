// The fifteen lines of the configuration, each as the door reads it: the
// numbers of lines 5 and 6 and the levels of lines 4 and 10 to 15.
#include <cstdint>
#include <optional>

#include "check/board_check.h"
#include "frame/error.h"
#include "frame/line_split.h"
#include "frame/numbers.h"
#include "frame/text.h"
#include "ratio/config_file.h"

namespace torva {

std::optional<Problem> number_line_problem(std::string_view config_name, int n, std::string_view line,
                                           std::int32_t& value) {
  struct NumberLine {
    const char* name;
    const char* example;
  };
  static const NumberLine kLines[] = {{"the post/call ratio", "3 (one message every 3 calls)"},
                                      {"the calls before checking", "5"}};
  const NumberLine& what = kLines[n == 5 ? 0 : 1];
  auto problem = [&](Text wrong, Text door) {
    return Problem{Text(config_name), n, what.name + std::string(" ") + wrong, std::move(door),
                   "type a whole number, such as " + std::string(what.example)};
  };
  const std::int32_t least = kConfigTable[static_cast<size_t>(n - 1)].least;
  const NumberAnswer read = read_number_answer(line, least);
  value = read.value;
  switch (read.fault) {
    case NumberAnswer::Fault::empty:
      return problem("is empty", "the door stops with error 62 at every log-on (location 1420)");
    case NumberAnswer::Fault::out_of_range:
      return problem(quoted(line) + " is out of range", "the door stops with error 6 at every log-on (location 1420)");
    default:
      break;
  }
  const bool plain = read.fault != NumberAnswer::Fault::not_whole;
  Text reads = "the door reads it as " + std::to_string(value);
  if (n == 5 && value < least) {
    return problem(quoted(line) + (plain ? " is below 1" : " is not a whole number"),
                   reads + ", a ratio below 1, and every tested caller fails");
  }
  if (n == 6 && value < least) {
    return problem(quoted(line) + (plain ? " is below 0" : " is not a whole number"),
                   reads + " and checks callers from their first counted call");
  }
  if (!plain) return problem(quoted(line) + " is not a whole number", reads);
  return std::nullopt;
}

std::optional<Text> level_fault(std::string_view level) {
  std::optional<Text> reason = level_reason(level);
  if (reason && !level.empty()) return quoted(level) + " " + *reason;
  return reason;
}

void check_config_lines(std::string_view bytes, BoardCheck& check, Config& config) {
  std::vector<std::string_view> lines;
  if (!bytes.empty() && bytes.back() == 26) bytes.remove_suffix(1);
  for (std::string_view rest = bytes; !rest.empty() && lines.size() < kConfigLines;) {
    lines.push_back(take_line(rest).text);
  }
  if (lines.size() < kConfigLines) {
    check.problems.push_back({check.config_name, 0,
                              "has " + std::to_string(lines.size()) + (lines.size() == 1 ? " line" : " lines") +
                                  ", not the fifteen the door reads",
                              "the door stops with error 62 at every log-on",
                              "run torva config " + check.config_name + " and fill in every line"});
  }
  auto line = [&](int n) { return n <= static_cast<int>(lines.size()) ? lines[static_cast<size_t>(n - 1)] : ""; };
  ConfigAnswers texts{};
  for (size_t i = 0; i < lines.size(); ++i) texts[i] = Text(lines[i]);
  place_config_texts(config, texts);

  const int present = static_cast<int>(lines.size());
  if (present >= 4) {
    if (std::optional<Text> fault = level_fault(config.violator_level)) {
      check.problems.push_back({check.config_name, 4, "the violator level " + *fault,
                                "the door writes " + quoted(config.violator_level) +
                                    " as a failing caller's level into SFDOORS.DAT",
                                "type the level as digits alone, such as 5"});
    }
    try {
      config.violator_value = to_int32(number_value(config.violator_level));
    } catch (const TorvaError&) {
    }
  }
  for (int n : {5, 6}) {
    std::int32_t& value = n == 5 ? config.required_ratio : config.calls_before_check;
    if (present < n) continue;
    if (std::optional<Problem> problem = number_line_problem(check.config_name, n, line(n), value)) {
      check.problems.push_back(std::move(*problem));
    }
  }

  bool any_checked = false;
  for (int n = 10; n <= std::min(present, 15); ++n) {
    const Text& level = config.checked_levels[static_cast<size_t>(n - 10)];
    if (n > 10 && (level == "0" || level.empty())) continue;  // none
    if (n == 10 && level.empty()) continue;                   // told below
    std::optional<Text> fault = level_fault(level);
    if (!fault) {
      any_checked = any_checked || level != "0";
      continue;
    }
    // The host may hold such a level too, but the door keeps no record
    // under it.
    const bool separator = level.find_first_of(";,") != Text::npos;
    check.problems.push_back({check.config_name, n, "the level to check " + *fault,
                              separator ? "the door tracks no caller at this level"
                                        : "the door compares levels as text, so no caller's level ever matches " +
                                              quoted(level),
                              "type the level as digits alone, such as 10"});
    any_checked = true;  // told already
  }
  if (present >= 10 && !any_checked) {
    check.problems.push_back({check.config_name, 10, "no level to check is given",
                              "the door tracks no caller at all",
                              "type the level of the callers to watch on line 10, such as 10"});
  }
}

}  // namespace torva
