// The host's drop files: DOOR.SYS (read only: the caller's level on line
// 15, message total on line 52) and SFDOORS.DAT (the caller's name on line 2,
// the level on line 11, which the door rewrites for the host to read back).
// Both are split into lines by drop_file_lines: a caller's own texts in them
// may hold a lone CR or LF.
#pragma once

#include <vector>

#include "ratio/door_state.h"

namespace torva {

constexpr int kDropFileLines = 34;
constexpr int kDropLevelLine = 11;

// Line 2 of SFDOORS.DAT, the caller's name. `location` is the trap's, as
// for every reading step.
Text read_caller_name(const Disk& disk, int& location);
// Lines 52 and 15 of DOOR.SYS, then the "SECURITY -> " trace.
DoorSys read_door_sys(Platform& p, int& location);

// SFDOORS.DAT as read for the rewrite: lines 1 to 34, and whatever follows
// them, which the host owns and the rewrite keeps.
struct DropFile {
  std::vector<Text> lines;
};

// The reading half, in two steps: the file's bytes (error 53 and the like)
// and its lines (error 62 for fewer than 34), since the PASSED trace has
// always stood between the two.
std::string read_drop_bytes(const Disk& disk);
DropFile split_drop_file(std::string_view bytes);
// The writing half: line 11 becomes `new_level_text`; the file is replaced
// in one step, so a failure leaves the old one whole. With `trace_line_1`,
// the "sf1$=" trace follows line 1.
void write_drop_file(DoorRun& run, const DropFile& drop, const Text& new_level_text, bool trace_line_1);

}  // namespace torva
