// The doors' entries on the host's door menu SFDOOR.MNU, one line per door
// in the order of the 24 letters A to Z without G and Q.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "hostfiles/host_text.h"

namespace torva {

inline constexpr std::string_view kFillerEntry = "Door,SEC=9999";

// "TORVA Fix Security,SEC=" and the violator level as stored.
std::string door_entry(std::string_view violator_level);
// Whether any line of the menu is TORVA's entry as the installer writes it.
bool holds_torva_entry(std::string_view menu);
// Whether a menu line offers a door: it asks for a level (",SEC=") and is
// no filler entry. On the line of the letter whose section runs TORVA it is
// TORVA's entry, whatever the sysop renamed it to.
bool offers_door(std::string_view line);
// The letter's menu line when another door stands there: a line that is
// not empty, not a filler entry and not TORVA's own entry.
std::optional<std::string> other_door_entry(std::string_view menu, char door_letter);
// The door menu with the letter's line given back as a free door when it is
// TORVA's entry; nothing when it is not. `runs_torva`: the letter's section
// of SF.BAT runs TORVA, so that any line offering a door there is TORVA's
// entry, renamed by hand (see offers_door).
std::optional<LinesOut> menu_without_entry(std::string_view menu, char letter, bool runs_torva = false);

}  // namespace torva
