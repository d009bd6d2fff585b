// TRV.LOG in the board's directory: the lines the report cannot read a
// check from after a power cut.
#include "check/board_check.h"
#include "frame/error.h"
#include "ratio/check_lines.h"

namespace torva {

void check_log_lines(Platform& p, BoardCheck& check) {
  std::vector<DamagedLogLine> damaged;
  try {
    damaged = damaged_log_lines(p, "TRV.LOG");
  } catch (const TorvaError&) {
    // The door only appends to it: a log it cannot read is no fault of the board.
    return;
  }
  for (const DamagedLogLine& line : damaged)
    check.problems.push_back({line.log, line.line, Text(line.what),
                              "the caller's check on that line is lost; torva report passes over it",
                              "delete the line; the door adds its next line on a line of its own"});
}

}  // namespace torva
