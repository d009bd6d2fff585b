// The mode itself: the problems, one a line, then the summary line.
#include "check/check_command.h"

#include "check/board_check.h"
#include "frame/error.h"
#include "frame/text.h"

namespace torva {

void run_board_check(Platform& platform, const std::vector<std::string>& words) {
  std::string name;
  for (const std::string& word : words) name += (name.empty() ? "" : " ") + word;
  // Upper-cased as the door's own tail is, so that both name one file.
  name = name.empty() ? std::string("TRV.CFG") : upper_case(name);
  const BoardCheck check = check_board(platform, name);
  if (!check.checked) throw ProgramExit{ExitStatus::error_report, summary_line(check, true)};
  for (const Problem& problem : check.problems) platform.console.print_line(problem_line(problem));
  platform.console.print_line(summary_line(check, true));
  if (check_status(check) != 0) throw ProgramExit{ExitStatus::not_done, {}};
}

}  // namespace torva
