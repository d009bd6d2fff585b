#include "install/config_faults.h"

#include "check/board_check.h"
#include "install/install_session.h"
#include "ratio/config_file.h"
#include "ratio/line_faults.h"

namespace torva {

namespace {

// Empty text counts as blank too, since nothing but blanks is found in it.
bool blank(std::string_view text) { return text.find_first_not_of(" \t") == std::string_view::npos; }

Text fault_line(int line, std::string_view what, std::string_view fix) {
  return std::string(kFormFile) + " line " + std::to_string(line) + ": " + std::string(what) + "; " +
         "fix: " + std::string(fix);
}

}  // namespace

std::vector<Text> install_faults(const ConfigAnswers& lines) {
  // Read as the door and the check read them: every line is there, an
  // empty one as "".
  const ConfigReading reading = judge_config({lines, kConfigLines, {}});
  const Config& config = reading.config;
  std::vector<Text> faults;
  if (blank(config.ansi_display_file)) {
    faults.push_back(fault_line(1, "no ANSI display file is named", "type one, such as TRV.ANS"));
  }
  if (blank(config.ascii_display_file)) {
    faults.push_back(fault_line(2, "no ASCII display file is named", "type one, such as TRV.ASC"));
  }
  for (const LineFault& fault : reading.faults) {
    switch (fault.kind) {
      case LineFault::Kind::violator_level:
        faults.push_back(fault_line(fault.line, fault.what, "type digits alone, such as 5"));
        break;
      // As the door reads them: "1:3" is a ratio of 1, an empty line an
      // error at every log-on.
      case LineFault::Kind::number:
        faults.push_back(problem_line({Text(kFormFile), fault.line, fault.what, fault.door, fault.fix}));
        break;
      case LineFault::Kind::checked_level:
        faults.push_back(fault_line(fault.line, fault.what, "type digits alone, such as 10, or 0 for none"));
        break;
      case LineFault::Kind::no_checked_level:
        faults.push_back(fault_line(fault.line, fault.what, "type the level of the callers to watch, such as 10"));
        break;
    }
  }
  return faults;
}

}  // namespace torva
