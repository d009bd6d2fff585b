/*
 * Turns failures on the board's files into one line for the sysop and ends the command by throwing
 * ProgramExit with error_report; load_config sends a TorvaError through give_up_on, which picks
 * the wording.
 */
#include "sysop/sysop_board.h"

#include "base/error.h"
#include "base/text.h"
#include "files/file_bytes.h"
#include "ratio/board_file_fix.h"
#include "ratio/config_file.h"
#include "ratio/user_file.h"

namespace torva {

void give_up(std::string_view command, std::string_view line) {
  throw ProgramExit{ExitStatus::error_report, "torva " + std::string(command) + ": " + std::string(line)};
}

// With command "report", name "TRV.CFG" and error 53 the line starts "torva report: TRV.CFG: " and
// has " (error 53); " before the fix.
std::string problem_text(std::string_view command, std::string_view name, int error, std::string_view fix) {
  return "torva " + std::string(command) + ": " + std::string(name) + ": " + error_meaning(error) + " (error " +
         std::to_string(error) + "); " + std::string(fix);
}

void refuse_unless_plain(Platform& platform, std::string_view name) {
  refuse_unless_plain_file(platform.disk.resolve(name), name);
}

void give_up_on(Platform& platform, std::string_view command, BoardFile which, std::string_view name,
                const TorvaError& error, std::string_view config_name) {
  const std::string fix = board_file_fix(platform.disk, which, name, error, config_name);
  // This kind of error is told by what the name turned out to be, without a number; give_up
  // throws, so the line below serves the other errors.
  if (const auto* odd = dynamic_cast<const NotPlainFile*>(&error)) {
    give_up(command, std::string(name) + ": is " + std::string(odd->kind()) + ", not a plain file; " + fix);
  }
  throw ProgramExit{ExitStatus::error_report, problem_text(command, name, error.number(), fix)};
}

Config load_config(Platform& platform, std::string_view command, std::string_view config_name) {
  try {
    int location = 0;
    return read_config_file(platform.disk, config_name, location);
  } catch (const TorvaError& error) {
    // Both ways through give_up_on throw, so control never runs off the end without a Config.
    give_up_on(platform, command, BoardFile::config, config_name, error, config_name);
  }
}

}  // namespace torva
