// What the sysop's commands share: the configuration they read as the door
// reads it, the lines they print about problems, and a scan of
// a file's lines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "ratio/board_file_fix.h"
#include "ratio/door_state.h"

namespace torva {

// Ends the command with status 2 and `line` (already naming the file and
// the fix) on standard error.
[[noreturn]] void give_up(std::string_view command, std::string_view line);

// One line for a failure of a service on `name`: the file, what went wrong
// and `fix`.
std::string problem_text(std::string_view command, std::string_view name, int error, std::string_view fix);

// Ends the command after a service failed on `name`: every file closed (a
// replacement not yet in place is dropped), status 2, the problem line.
[[noreturn]] void give_up_on(Platform& platform, std::string_view command, BoardFile which, std::string_view name,
                             const TorvaError& error, std::string_view config_name);

// Raises NotPlainFile for a FIFO, device or folder in the place of the
// file, which opened to be read would hold the command until another
// program wrote to it.
void refuse_unless_plain(Platform& platform, std::string_view name);

// The configuration read as the door reads it; a failure ends the command.
Config load_config(Platform& platform, std::string_view command, std::string_view config_name);

}  // namespace torva
