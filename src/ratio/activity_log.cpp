#include "ratio/activity_log.h"

#include "frame/file_queries.h"
#include "ratio/locations.h"

namespace torva {

void append_log_line(DoorRun& run, Verdict verdict, const Text& ratio_text) {
  run.location = kLocLogLine;
  Files& files = run.p.files;
  files.open_text("TRV.LOG", 2, FileMode::append);
  // A log whose last line was left without its end (cut short, or edited
  // by hand) gets one first, so that this line stands on its own.
  if (ends_inside_line(run.p.disk, "TRV.LOG")) files.print_text(2, kCutLineEnd);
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
