// The modes of the program and the choice between them. Each mode runs
// from top to bottom over the platform and ends by throwing ProgramExit (or
// returning, which is a normal end).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "files/disk.h"
#include "frame/platform.h"

namespace torva {

// `usage`: a first word that looks like an option and is none, or that is
// a command's name mistyped.
enum class RunMode {
  install,
  install_dry_run,
  config,
  door,
  board_check,
  report,
  user,
  uninstall,
  help,
  version,
  usage
};

// The mode the tail's first word names; every other tail is the door's.
RunMode choose_mode(std::string_view tail);

// What the command line asks for, once the words after the mode word and
// the disk have been looked at.
struct ModeChoice {
  RunMode mode = RunMode::door;
  bool help = false;    // the command's own usage, and nothing read or written
  std::string tail;     // the tail the mode runs with (the door's after "--")
  std::string refusal;  // `usage`: the lines for standard error
};
// `raw_tail` is the tail as given; `words` the same split as the shell
// split it. A first word that names no file and is a command's name
// mistyped is refused, so that it does not run the door.
ModeChoice choose(std::string_view raw_tail, const std::vector<std::string>& words, const Disk& disk);
// The command nearest to `word` as a mistyping ("report" for "reprot"), or
// empty: a word within two edits (a letter added, dropped, changed, or two
// neighbours swapped) of a name of five letters or more, one edit of a
// shorter one, and never a word with a dot, a path separator or a drive.
std::string near_command(std::string_view word);

// The sysop's commands and every usage: their output is a plain stream,
// even on a terminal.
bool writes_plain_stream(const ModeChoice& choice);
// The line for standard error when such a command's standard output could
// not be written or closed (`error` is the errno).
std::string unwritten_output_line(const ModeChoice& choice, int error);
// Ends such a command by closing its standard output, `fd`: output that
// could not all be written (`output_failure`, an errno, 0 for none) or
// closed makes the status 2, with the line that says so added to `report`.
// A reader that went away (EPIPE) took what it wanted: no failure.
int close_plain_output(const ModeChoice& choice, int fd, int output_failure, int status, std::string& report);

// Runs the mode the tail chooses and returns the exit status: every way out
// (a normal end, ProgramExit, an untrapped error) ends here with the files
// closed. An untrapped error gives the standard report (one line) in `error_report`.
// The sysop's commands take the tail's words split at blanks.
int run_program(Platform& platform, std::string_view raw_tail, std::string& error_report);
// The same with the words as the shell passed them, so that a caller's name
// with blanks in it stays one word; the door runs read them joined by blanks.
int run_program(Platform& platform, const std::vector<std::string>& words, std::string& error_report);
// The same with the choice already made (with the disk the platform was then given).
int run_program(Platform& platform, const std::vector<std::string>& words, const ModeChoice& choice,
                std::string& error_report);

}  // namespace torva
