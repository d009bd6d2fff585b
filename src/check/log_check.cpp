// TRV.LOG in the board's directory: the lines the report cannot read a
// check from after a power cut, and the door's failures it tells of.
#include "base/error.h"
#include "check/board_check.h"
#include "files/file_bytes.h"
#include "ratio/check_lines.h"

namespace torva {

void check_log_lines(Platform& p, BoardCheck& check) {
  LogTroubles troubles;
  try {
    // Looked at first as a plain file, without reading it: read, a FIFO
    // would hold the check until another program wrote to it.
    refuse_unless_plain_file(p.disk.resolve("TRV.LOG"), "TRV.LOG");
  } catch (const NotPlainFile& error) {
    if (error.character_device()) {
      check.notes.push_back("TRV.LOG: is a device, such as /dev/null: the door's checks are not kept, and torva "
                            "report has no last checks to tell");
      return;
    }
    check.problems.push_back({"TRV.LOG", 0, "is " + Text(error.kind()) + ", not a plain file",
                              "the door's checks cannot be kept in it, and torva report cannot read them",
                              "put a plain file in its place, or delete it: the door makes it"});
    return;
  } catch (const TorvaError&) {
  }
  try {
    troubles = log_troubles(p, "TRV.LOG");
  } catch (const TorvaError&) {
    // The door only appends to it: a log it cannot read is no fault of the board.
    return;
  }
  for (const DamagedLogLine& line : troubles.damaged)
    check.problems.push_back({line.log, line.line, Text(line.what),
                              "the caller's check on that line is lost; torva report passes over it",
                              "delete the line; the door adds its next line on a line of its own"});
  // What went wrong once is history, not a fault of the board as it
  // stands: told, but no problem.
  if (const Text failures = troubles.failures.summary(); !failures.empty())
    check.notes.push_back("TRV.LOG: " + failures +
                          "; TORVA.DOC, section 9, tells what the error and the location mean");
}

}  // namespace torva
