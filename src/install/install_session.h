// The installer's state, one instance alive from the first screen to the
// closing advice, passed by reference through every step.
#pragma once

#include <array>
#include <cstdint>

#include "frame/platform.h"
#include "frame/text.h"
#include "frame/trap.h"

namespace torva {

// The fifteen lines of trv.cfg as read back: raw texts, no conversion.
struct ConfigText {
  Text ansi_display_file;           // line 1
  Text ascii_display_file;          // line 2
  Text level_if_user_file_deleted;  // line 3, read past
  Text violator_level;              // line 4
  Text required_ratio;              // line 5, read past
  Text calls_before_check;          // line 6, read past
  Text ansi_skip_file;              // line 7, read past
  Text ascii_skip_file;             // line 8, read past
  Text work_directory;              // line 9
  std::array<Text, 6> checked_levels;  // lines 10 to 15
};

// The configuration the form writes for the installer (its name as the
// form takes it from "torva config trv.cfg", upper-cased) and the one the
// batch lines it adds run the door with.
inline constexpr std::string_view kFormFile = "TRV.CFG";

struct InstallSession {
  explicit InstallSession(Platform& platform) : p(platform), trap(platform) {}
  Platform& p;
  ConfigText config_text;
  char door_letter = 0;          // A to Z without G and Q, once asked
  bool replace_door = false;     // the sysop agreed to take over another door's letter
  std::string board_directory;   // where the installer started, for the check at its end
  std::int32_t spin_counter = 0; // drives the spinner glyphs
  InstallerTrap trap;            // armed from the door menu step to the end
};

}  // namespace torva
