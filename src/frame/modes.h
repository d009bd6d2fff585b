// The three modes of the program and the choice between them. Each mode runs
// from top to bottom over the platform and ends by throwing ProgramExit (or
// returning, which is a normal end).
#pragma once

#include <string>
#include <string_view>

#include "frame/platform.h"

namespace torva {

enum class RunMode { install, config, check };

// The command tail with leading blanks removed and letters upper-cased.
std::string command_tail(std::string_view raw_tail);
RunMode choose_mode(std::string_view tail);

// Runs the mode the tail chooses and returns the exit status: every way out
// (a normal end, ProgramExit, an untrapped error) ends here with the files
// closed. An untrapped error gives the standard report (one line) in `error_report`.
int run_program(Platform& platform, std::string_view raw_tail, std::string& error_report);

// The modes themselves (src/ratio, src/config, src/install).
void run_door(Platform& platform, std::string_view tail);
void run_config(Platform& platform, std::string_view tail);
void run_installer(Platform& platform);

}  // namespace torva
