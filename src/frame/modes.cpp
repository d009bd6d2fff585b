#include "frame/modes.h"

#include <exception>

#include "frame/error.h"
#include "frame/text.h"

namespace torva {

std::string command_tail(std::string_view raw_tail) { return upper_case(strip_leading_blanks(raw_tail)); }

RunMode choose_mode(std::string_view tail) {
  if (tail == "INSTALL") return RunMode::install;
  if (tail.substr(0, 6) == "CONFIG") return RunMode::config;
  return RunMode::check;
}

int run_program(Platform& platform, std::string_view raw_tail, std::string& error_report) {
  ExitStatus status = ExitStatus::ok;
  std::string tail = command_tail(raw_tail);
  try {
    switch (choose_mode(tail)) {
      case RunMode::install: run_installer(platform); break;
      case RunMode::config: run_config(platform, tail); break;
      case RunMode::check: run_door(platform, tail); break;
    }
  } catch (const ProgramExit& exit) {
    status = exit.status;
    error_report = exit.message;
  } catch (const std::exception& error) {
    // An untrapped service failure (TorvaError) or a fault of the program:
    // either way the files are closed below and the report is one line.
    status = ExitStatus::error_report;
    error_report = std::string("torva: ") + error.what();
  } catch (...) {
    status = ExitStatus::error_report;
    error_report = "torva: unexpected failure";
  }
  platform.files.close_all();
  platform.console.finish();
  return static_cast<int>(status);
}

}  // namespace torva
