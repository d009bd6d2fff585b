#include "ratio/drop_files.h"

#include "frame/numbers.h"
#include "ratio/locations.h"

namespace torva {

namespace {
constexpr int kDoorSysLevelLine = 15;
constexpr int kDoorSysMessagesLine = 52;

Text nth_line(Files& files, const char* name, int n) {
  files.open_text(name, 1, FileMode::read);
  Text line;
  for (int i = 0; i < n; ++i) line = files.read_line(1);
  files.close_file(1);
  return line;
}
}  // namespace

void read_caller_name(DoorRun& run) {
  run.location = kLocCallerName;
  run.caller_name = nth_line(run.p.files, "SFDOORS.DAT", 2);
}

void read_door_sys(DoorRun& run) {
  run.location = kLocDoorSysMessages;
  run.door_message_total_text = nth_line(run.p.files, "DOOR.SYS", kDoorSysMessagesLine);
  run.door_message_total = to_int32(number_value(run.door_message_total_text));
  run.location = kLocDoorSysLevel;
  run.door_level_text = nth_line(run.p.files, "door.SYS", kDoorSysLevelLine);
  run.door_level = to_int32(number_value(run.door_level_text));
  run.p.console.print_text("SECURITY -> ");
  run.p.console.print_line(run.door_level);
}

DropFile read_drop_file(DoorRun& run, void (*before_read)(DoorRun&)) {
  run.location = kLocDropRead;
  Files& files = run.p.files;
  files.open_text("SFDOORS.DAT", 1, FileMode::read);
  if (before_read) before_read(run);
  DropFile drop;
  for (int i = 0; i < kDropFileLines; ++i) drop.lines.push_back(files.read_line(1));
  // Lines after the 34th belong to the host (later versions write 39); they
  // are kept so the host gets back what it wrote.
  while (!files.at_end(1)) drop.lines.push_back(files.read_line(1));
  files.close_file(1);
  run.caller_name = drop.lines[1];
  return drop;
}

void write_drop_file(DoorRun& run, const DropFile& drop, const Text& new_level_text, bool trace_line_1) {
  run.location = kLocDropWrite;
  Files& files = run.p.files;
  files.open_text("SFDOORS.DAT", 1, FileMode::replace);
  for (size_t i = 0; i < drop.lines.size(); ++i) {
    files.write_line(1, i + 1 == kDropLevelLine ? new_level_text : drop.lines[i]);
    if (i == 0 && trace_line_1) {
      run.p.console.print_text("sf1$=");
      run.p.console.print_line(drop.lines[0]);
    }
  }
  files.close_file(1);
}

}  // namespace torva
