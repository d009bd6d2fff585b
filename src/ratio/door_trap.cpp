#include "ratio/door_trap.h"

#include "base/numbers.h"
#include "ratio/log_append.h"

namespace torva {

namespace {
const char* const kSeparator = "=========================================";
}

void door_trap(Platform& p, int error_number, int location, std::string report) {
  // The door's files are handles: by the time the failure reaches here they
  // are closed, a half-written replacement dropped and a lock gone.
  TextFile log = open_log_to_append(p.files, p.disk);
  log.write_line(kSeparator);
  log.print_text("ERROR OCCURRED AT: ");
  log.print_text(p.now());
  log.print_text(" ");
  log.write_line(p.today());
  log.write_line(kSeparator);
  log.print_text("====[ ");
  log.print_text(number_text(static_cast<std::int16_t>(error_number)) + " ");
  log.write_line(number_text(static_cast<std::int32_t>(location)) + "]====");
  p.console.set_colour(28, 0);
  log.commit();
  p.console.print_line("ERROR OCCURRED!!! CHECK CONFIGURATION FILE!");
  p.console.set_colour(15, 0);
  p.console.print_line("Type 'TORVA CONFIG configname' to make a configuration file");
  p.console.print_line("If you have a configuration file, you must specify it on the command line");
  p.console.set_colour(7, 0);
  throw ProgramExit{ExitStatus::not_done, std::move(report)};
}

}  // namespace torva
