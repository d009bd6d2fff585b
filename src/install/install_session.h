// The installer's state, one instance alive from the first screen to the
// closing advice, passed by reference through every step.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "frame/platform.h"
#include "frame/text.h"
#include "frame/trap.h"
#include "ratio/door_state.h"

namespace torva {

// The configuration the form writes for the installer (its name as the
// form takes it from "torva config trv.cfg", upper-cased) and the one the
// batch lines it adds run the door with.
inline constexpr std::string_view kFormFile = "TRV.CFG";

struct InstallSession {
  explicit InstallSession(Platform& platform) : p(platform), trap(platform) {}
  Platform& p;
  Config config_text;            // TRV.CFG's texts as the form left them
  char door_letter = 0;          // A to Z without G and Q, once asked
  bool replace_door = false;     // the sysop agreed to take over another door's letter
  std::vector<char> old_doors;   // letters TORVA's door leaves for the new one
  std::string board_directory;   // where the installer started, for the check at its end
  std::int32_t spin_counter = 0; // drives the spinner glyphs
  InstallerTrap trap;            // armed from the door menu step to the end
  // The steps that failed, as the closing summary names them; any ends the
  // installation with status 1.
  std::vector<std::string> not_done;
  // Notes the step the trap just reported, with the error it showed.
  void failed(std::string_view step) {
    not_done.push_back(std::string(step) + " (error " + std::to_string(trap.last_error()) + ")");
  }
};

}  // namespace torva
