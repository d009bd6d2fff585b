#include "install/config_faults.h"

#include <optional>

#include "check/board_check.h"
#include "install/install_session.h"
#include "ratio/config_file.h"

namespace torva {

namespace {

bool blank(std::string_view text) { return text.find_first_not_of(" \t") == std::string_view::npos; }

Text fault_line(int line, std::string_view what, std::string_view fix) {
  return std::string(kFormFile) + " line " + std::to_string(line) + ": " + std::string(what) + "; " +
         "fix: " + std::string(fix);
}

}  // namespace

std::vector<Text> install_faults(const ConfigAnswers& lines) {
  Config config;
  place_config_texts(config, lines);
  std::vector<Text> faults;
  if (blank(config.ansi_display_file)) {
    faults.push_back(fault_line(1, "no ANSI display file is named", "type one, such as TRV.ANS"));
  }
  if (blank(config.ascii_display_file)) {
    faults.push_back(fault_line(2, "no ASCII display file is named", "type one, such as TRV.ASC"));
  }
  if (std::optional<Text> fault = level_fault(config.violator_level)) {
    faults.push_back(fault_line(4, "the violator level " + *fault, "type digits alone, such as 5"));
  }
  // As the door reads them: "1:3" is a ratio of 1, an empty line an error
  // at every log-on.
  for (int n : {5, 6}) {
    std::int32_t value = 0;
    if (std::optional<Problem> problem = number_line_problem(kFormFile, n, lines[static_cast<size_t>(n - 1)], value)) {
      faults.push_back(problem_line(*problem));
    }
  }
  const std::vector<WatchedLevel> watched = watched_levels(config);
  for (const WatchedLevel& level : watched) {
    if (level.sound) continue;
    faults.push_back(fault_line(level.line, "the level to check " + *level_fault(level.level),
                                "type digits alone, such as 10, or 0 for none"));
  }
  if (watched.empty()) {
    faults.push_back(fault_line(10, "no level to check is given",
                                "type the level of the callers to watch, such as 10"));
  }
  return faults;
}

}  // namespace torva
