// The modes of the program and the choice between them. Each mode runs
// from top to bottom over the platform and ends by throwing ProgramExit (or
// returning, which is a normal end).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "frame/platform.h"

namespace torva {

// `usage`: a first word that looks like an option and is none.
enum class RunMode { install, install_dry_run, config, door, board_check, report, user, uninstall, help, version, usage };

// The command tail with leading blanks removed and letters upper-cased.
std::string command_tail(std::string_view raw_tail);
RunMode choose_mode(std::string_view tail);
// The sysop's commands: their output is a plain stream, even on a terminal.
bool writes_plain_stream(RunMode mode);
// The line for standard error when such a command's standard output could
// not be written or closed (`error` is the errno).
std::string unwritten_output_line(RunMode mode, int error);

// Runs the mode the tail chooses and returns the exit status: every way out
// (a normal end, ProgramExit, an untrapped error) ends here with the files
// closed. An untrapped error gives the standard report (one line) in `error_report`.
// The sysop's commands take the tail's words split at blanks.
int run_program(Platform& platform, std::string_view raw_tail, std::string& error_report);
// The same with the words as the shell passed them, so that a caller's name
// with blanks in it stays one word; the door runs read them joined by blanks.
int run_program(Platform& platform, const std::vector<std::string>& words, std::string& error_report);

}  // namespace torva
