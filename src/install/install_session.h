// The installer's state, one instance alive from the first screen to the
// closing advice, passed by reference through every step.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "frame/platform.h"
#include "hostfiles/batch_lines.h"
#include "install/installer_trap.h"
#include "ratio/door_state.h"

namespace torva {

struct InstallSession {
  explicit InstallSession(Platform& platform) : p(platform), trap(platform) {}
  Platform& p;
  Config config_text;             // TRV.CFG's texts as the form left them
  char door_letter = 0;           // A to Z without G and Q, once asked
  bool replace_door = false;      // the sysop agreed to take over another door's letter
  std::vector<char> old_doors;    // letters TORVA's door leaves for the new one
  std::string board_directory;    // where the installer started, for the check at its end
  std::int32_t spin_counter = 0;  // drives the spinner glyphs
  InstallerTrap trap;             // armed from the door menu step to the end
  // The steps that failed, as the closing summary names them; any ends the
  // installation with status 1.
  std::vector<std::string> not_done;
  // The closing lines on first backups not made (see first_backup_withheld).
  std::vector<std::string> backups_withheld;
  // `file` held TORVA's lines already and had no first backup, so none was
  // made: a copy of it would be no board before TORVA.
  void first_backup_withheld(std::string_view file);
  // The board's files the installation has changed so far and those it may
  // still change, in its order: what a stop leaves, as the summary a signal
  // writes on standard error names them (kept up to date by `changed`).
  std::vector<std::string> edited;
  std::vector<std::string> unedited = {std::string(kFormFile), "TRVUSER.DAT", "SFSEC<x>.BAT", "SF.BAT",
                                       "SFDOOR.MNU",           "SFINIT.BAT"};
  // `file` has been changed: moved from `unedited` (where it may stand under
  // its general name) to `edited`.
  void changed(std::string_view file, std::string_view listed_as = {});
  // Names the files the steps ahead will change, in place of `general`.
  void will_change(std::string_view general, const std::vector<std::string>& files);
  // The summary of `edited` and `unedited`, one line.
  std::string where_it_stands() const;
  // Leaves it, with what to do next, for the signal handlers to write.
  void keep_stop_note() const;
  // Notes the step the trap just reported, with the error it showed.
  void failed(std::string_view step) {
    not_done.push_back(std::string(step) + " (error " + std::to_string(trap.last_error()) + ")");
  }
};

}  // namespace torva
