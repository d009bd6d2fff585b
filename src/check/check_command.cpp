// The mode itself: the problems, one a line, the notes, then the summary line.
#include "check/check_command.h"

#include "base/command_words.h"
#include "base/error.h"
#include "base/text.h"
#include "check/board_check.h"

namespace torva {

void run_board_check(Platform& platform, const std::vector<std::string>& words) {
  std::string name;
  bool named = false;
  // One word names the configuration, as for the other commands: a name
  // with blanks is quoted, and a word more is a mistake, not part of it.
  for (Words w("check", words); !w.done();) {
    const Words::Word word = w.next();
    if (word.option || named) w.unknown(word);
    name = word.text;
    named = true;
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
