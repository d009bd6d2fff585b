#include "ratio/drop_files.h"

#include <cerrno>

#include "base/error.h"
#include "base/line_split.h"
#include "base/numbers.h"
#include "files/file_bytes.h"
#include "ratio/door_trap.h"
#include "ratio/locations.h"

namespace torva {

namespace {
constexpr int kDoorSysLevelLine = 15;
constexpr int kDoorSysMessagesLine = 52;

// A drop file's bytes, read whole: whether a CR or LF ends a line depends
// on the whole file (see drop_file_lines).
std::string drop_file_bytes(const Disk& disk, const char* name) {
  std::string path = disk.resolve(name);
  std::optional<std::string> bytes = read_whole_file(path, name);
  if (!bytes) raise_error(Disk::error_for(ENOENT, path), name);
  return std::move(*bytes);
}

// Error 62 when the file has fewer than n lines.
std::vector<Text> at_least(std::vector<Text> lines, size_t n, const char* name) {
  if (lines.size() < n) raise_error(kInputPastEnd, name);
  return lines;
}

Text nth_line(const Disk& disk, const char* name, int n) {
  return at_least(drop_file_lines(drop_file_bytes(disk, name)), static_cast<size_t>(n),
                  name)[static_cast<size_t>(n - 1)];
}
}  // namespace

Text read_caller_name(const Disk& disk, int& location) {
  TrapLocation here(location, kLocCallerName);
  return nth_line(disk, "SFDOORS.DAT", 2);
}

namespace {
// DOOR.SYS's number on line `n`; a number out of range says where it stands.
std::int32_t door_sys_number(const Text& text, int n) {
  try {
    return to_int32(number_value(text));
  } catch (const TorvaError& error) {
    if (error.number() != kOverflow) throw;
    raise_error(kOverflow, "DOOR.SYS line " + std::to_string(n));
  }
}
}  // namespace

DoorSys read_door_sys(Platform& p, int& location) {
  TrapLocation here(location, kLocDoorSysMessages);
  DoorSys door;
  door.message_total_text = nth_line(p.disk, "DOOR.SYS", kDoorSysMessagesLine);
  door.message_total = door_sys_number(door.message_total_text, kDoorSysMessagesLine);
  here.move_to(kLocDoorSysLevel);
  door.level_text = nth_line(p.disk, "door.SYS", kDoorSysLevelLine);
  door.level = door_sys_number(door.level_text, kDoorSysLevelLine);
  p.console.print_text("SECURITY -> ");
  p.console.print_line(door.level);
  return door;
}

std::string read_drop_bytes(const Disk& disk) { return drop_file_bytes(disk, "SFDOORS.DAT"); }

DropFile split_drop_file(std::string_view bytes) {
  // Lines after the 34th belong to the host (later versions write 39); they
  // are kept so the host gets back what it wrote.
  return DropFile{at_least(drop_file_lines(bytes), kDropFileLines, "SFDOORS.DAT")};
}

void write_drop_file(DoorRun& run, const DropFile& drop, const Text& new_level_text, bool trace_line_1) {
  TrapLocation here(run.location, kLocDropWrite);
  TextFile file = run.p.files.open("SFDOORS.DAT", FileMode::replace);
  for (size_t i = 0; i < drop.lines.size(); ++i) {
    file.write_line(i + 1 == kDropLevelLine ? new_level_text : drop.lines[i]);
    if (i == 0 && trace_line_1) {
      run.p.console.print_text("sf1$=");
      run.p.console.print_line(drop.lines[0]);
    }
  }
  file.commit();
}

}  // namespace torva
