/*
 * Builds the log entry of one tested call piece by piece and commits it once the line is ended.
 */
#include "ratio/activity_log.h"

#include "ratio/door_trap.h"
#include "ratio/locations.h"
#include "ratio/log_append.h"

namespace torva {

void append_log_line(DoorRun& run, const Text& caller_name, Verdict verdict, const Text& ratio_text) {
  // Declared before the open, so that opening the log already runs under this location.
  TrapLocation here(run.location, kLocLogLine);
  TextFile log = open_log_to_append(run.p.files, run.p.disk);
  log.print_text(verdict == Verdict::passed ? "PASSED;" : "FAILED;");
  log.print_text(run.p.now());
  log.print_text(";");
  log.print_text(run.p.today());
  log.print_text(";-=[ ");
  log.print_text(ratio_text);
  log.print_text(" ]=- ");
  log.write_line(caller_name);
  log.commit();
}

}  // namespace torva
