/*
 * Builds one check line piece by piece through slot 2 and closes the slot again. The pieces and
 * separators follow the order in which parse_check_line takes them apart, so both must change
 * together.
 */
#include "ratio/activity_log.h"

#include "frame/file_queries.h"
#include "ratio/locations.h"

namespace torva {

void append_log_line(DoorRun& run, Verdict verdict, const Text& ratio_text) {
  run.location = kLocLogLine;
  Files& files = run.p.files;
  open_log_to_append(files, run.p.disk, 2);
  files.print_text(2, verdict == Verdict::passed ? "PASSED;" : "FAILED;");
  files.print_text(2, run.p.now());
  files.print_text(2, ";");
  files.print_text(2, run.p.today());
  files.print_text(2, ";-=[ ");
  files.print_text(2, ratio_text);
  files.print_text(2, " ]=- ");
  files.write_line(2, run.caller_name);
  files.close_file(2);
}

}  // namespace torva
