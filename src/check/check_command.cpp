// The mode itself: the problems, one a line, the notes, then the summary line.
#include "check/check_command.h"

#include "base/command_words.h"
#include "base/error.h"
#include "base/text.h"
#include "check/board_check.h"

namespace torva {

void run_board_check(Platform& platform, const std::vector<std::string>& words) {
  std::string name;
  // The words that are no option are the configuration's name, blanks and all.
  for (Words w("check", words); !w.done();) {
    const Words::Word word = w.next();
    if (word.option) w.unknown(word);
    name += (name.empty() ? "" : " ") + word.text;
  }
  if (name.empty()) name = "TRV.CFG";
  const BoardCheck check = check_board(platform, name);
  if (!check.checked) throw ProgramExit{ExitStatus::error_report, summary_line(check, true)};
  for (const Problem& problem : check.problems) platform.console.print_line(problem_line(problem));
  for (const Text& note : check.notes) platform.console.print_line(note);
  platform.console.print_line(summary_line(check, true));
  if (check_status(check) != 0) throw ProgramExit{ExitStatus::not_done, {}};
}

}  // namespace torva
