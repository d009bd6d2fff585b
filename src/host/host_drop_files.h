// The drop files the host writes before it runs a door, and the level it
// reads back from SFDOORS.DAT when the door has ended.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/clock.h"
#include "host/user_base.h"

namespace torva::host {

// What the drop files tell of the call besides the caller.
struct CallFacts {
  int record_number = 1;   // the caller's place in the user base
  std::string board_path;  // the board directory
  LocalTime logged_on{};   // when the call began
};

// The standard 52 lines, CR LF: line 10 the name, 15 the level, 16 the
// calls, 52 the messages entered.
std::string door_sys_text(const Caller& caller, const CallFacts& facts);
// The host's own 34 lines, CR LF: line 2 the name, 11 the level.
std::string sfdoors_text(const Caller& caller, const CallFacts& facts);
// Line 11 of SFDOORS.DAT as a level, or nothing when the file has no such
// line or it holds no level.
std::optional<int> level_from_sfdoors(std::string_view bytes);

}  // namespace torva::host
