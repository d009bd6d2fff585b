// torva check: reads everything the door and the host rely on for one
// configuration and changes nothing. Each mistake a first set-up is prone
// to becomes one problem, naming the file, the line, what is wrong, what
// the door would do with it, and the fix.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/platform.h"
#include "ratio/door_state.h"

namespace torva {

struct Problem {
  Text file;      // as the board names it
  long line = 0;  // 0: the file as a whole
  Text what;      // what is wrong
  Text door;      // what the door (or the host) does with it
  Text fix;
  // A fault of the host's own lines, which leaves what the door does with
  // a caller as it was: the installer can still end as done.
  bool host_only = false;
};

struct BoardCheck {
  Text config_name;      // as the sysop typed it, for the lines shown
  Text config_file;      // upper-cased, as the door's tail names it
  bool checked = false;  // false: the configuration could not be read at all
  Text cannot;           // why, when not checked, and the fix
  std::vector<Problem> problems;
  std::vector<Text> notes;  // told beside the problems, but none: the door's past failures
  long records = 0;         // in the user file
  char door_letter = 0;     // of the door's section in SF.BAT, once found
  Text torva_sections;      // letters whose SF.BAT section runs TORVA /D, with any configuration
};

// Whether a display file's name names no file: empty, or blanks alone,
// which the door's open refuses the same (error 64).
inline bool names_no_file(std::string_view name) { return name.find_first_not_of(' ') == std::string_view::npos; }

// When `name` (of line `line` of the configuration, `what` it is) lies on
// a drive no TORVA_DRIVE_ maps, adds the problem that says so, with what
// the door then does, and is true: a cause not to be taken for a missing
// folder or file.
bool unmapped_drive_problem(Platform& platform, BoardCheck& check, int line, std::string_view what,
                            std::string_view name, std::string_view door);

// The whole check, from the current directory of the platform's disk; the
// configuration is read as the door reads the same name.
BoardCheck check_board(Platform& platform, std::string_view config_name);
Text problem_line(const Problem& problem);
// The last line: sound, the number of problems (`lines_shown` tells whether
// they stand above it), or why nothing could be checked.
Text summary_line(const BoardCheck& check, bool lines_shown);
// 0 when the board is sound, 1 when a problem was found, 2 when it could
// not be checked.
int check_status(const BoardCheck& check);

// The parts, each adding its problems. The configuration as the door reads
// it comes from the first and goes to the others.
void check_config_lines(std::string_view bytes, BoardCheck& check, Config& config);
void check_user_file(Platform& platform, const Config& config, BoardCheck& check);
void check_board_files(Platform& platform, const Config& config, BoardCheck& check);
void check_host_batches(Platform& platform, const Config& config, BoardCheck& check);
void check_log_lines(Platform& platform, BoardCheck& check);
// Last: a file the others named as a whole is not named again.
void check_door_writes(Platform& platform, const Config& config, BoardCheck& check);

}  // namespace torva
