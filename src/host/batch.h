// The host's batch files (SFINIT.BAT, SFSEC<level>.BAT, SF.BAT), run line by
// line. Labels and GOTO are handled here; every other line goes to the
// built-in command interpreter as it stands ("@ECHO OFF", REM, COPY, a
// program start such as TORVA TRV.CFG). Lines are never echoed, as if every
// file began with @ECHO OFF.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/platform.h"

namespace torva::host {

enum class BatchResult { ran, no_file, no_label };

class BatchRunner {
 public:
  explicit BatchRunner(Platform& platform) : platform_(platform) {}

  // The whole file, from its first line; GOTO jumps to its label.
  BatchResult run_file(std::string_view name);
  // Only the lines under the label line ":" + `label`, up to the next label
  // or the first GOTO, which ends the section without being followed.
  BatchResult run_section(std::string_view name, std::string_view label);

  // A loop of jumps stops after this many lines.
  static constexpr int kLineLimit = 10000;

 private:
  bool load(std::string_view name);
  void run_from(size_t first, bool section_only);

  Platform& platform_;
  std::string name_;  // of the file loaded, as its messages name it
  std::vector<std::string> lines_;
};

// The lines of a batch file: split at LF, a CR before it dropped, up to a
// Ctrl-Z. Not the rules of line_split.h, which the board's data files (drop
// files, menu, configuration) are read by: a Ctrl-Z anywhere ends a batch
// file, as under DOS, where in a data file only a final one is an end mark;
// and a lone CR need not end a batch line here, since the interpreter ends
// each command at its first CR anyway.
std::vector<std::string> batch_lines(std::string_view bytes);
// The label a GOTO line jumps to, upper-cased ("GOTO END", "goto :end"; ""
// for a GOTO without one), or nothing when the line is no jump.
std::optional<std::string> jump_of(std::string_view line);

}  // namespace torva::host
