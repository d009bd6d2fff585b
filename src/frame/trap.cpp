#include "frame/trap.h"

#include "frame/file_queries.h"
#include "frame/numbers.h"

namespace torva {

namespace {
const char* const kSeparator = "=========================================";
}

void door_trap(Platform& p, int error_number, int location, std::string report) {
  Files& files = p.files;
  // Every slot is closed before the entry is written, not only the log's
  // slot 2: closing a half-written replacement would put it in place of the
  // old file, and close_all drops it instead.
  files.close_all();
  open_log_to_append(files, p.disk, 2);
  files.write_line(2, kSeparator);
  files.print_text(2, "ERROR OCCURRED AT: ");
  files.print_text(2, p.now());
  files.print_text(2, " ");
  files.print_line(2, p.today());
  files.write_line(2, kSeparator);
  files.print_text(2, "====[ ");
  files.print_text(2, number_text(static_cast<std::int16_t>(error_number)) + " ");
  files.print_line(2, number_text(static_cast<std::int32_t>(location)) + "]====");
  p.console.set_colour(28, 0);
  files.close_file(2);
  p.console.print_line("ERROR OCCURRED!!! CHECK CONFIGURATION FILE!");
  p.console.set_colour(15, 0);
  p.console.print_line("Type 'TORVA CONFIG configname' to make a configuration file");
  p.console.print_line("If you have a configuration file, you must specify it on the command line");
  p.console.set_colour(7, 0);
  files.close_all();
  throw ProgramExit{ExitStatus::not_done, std::move(report)};
}

void InstallerTrap::report(int error_number) {
  last_error_ = error_number;
  platform_.console.print_text("ERROR: ");
  platform_.console.print_line(static_cast<std::int32_t>(error_number));
}

}  // namespace torva
