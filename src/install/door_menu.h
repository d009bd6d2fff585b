// The door's entry on the host's door menu SFDOOR.MNU, one line per door in
// the order of the 24 letters A to Z without G and Q.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "frame/door_letters.h"
#include "install/host_text.h"
#include "install/install_session.h"

namespace torva {

inline constexpr std::string_view kFillerEntry = "Door,SEC=9999";

// "TORVA Fix Security,SEC=" and the violator level as stored.
std::string door_entry(std::string_view violator_level);
// The letter's menu line when another door stands there: a line that is
// not empty, not a filler entry and not TORVA's own entry.
std::optional<std::string> other_door_entry(std::string_view menu, char door_letter);
// The menu with line `position` replaced by `entry`; a shorter menu is
// first filled up to the line before it with filler entries. Lines keep
// their ends, new ones get the file's own, and no empty line is added.
// The pieces view `menu` and `entry`.
HostPieces door_menu_with_entry(std::string_view menu, int position, std::string_view entry);
// Backs the menu up as SFDOOR.BAK and rewrites it with the entry, with the
// installer's trap armed from here on: a menu that cannot be read or
// written shows the error number from row 15 and stays as it was.
void edit_door_menu(InstallSession& session);

}  // namespace torva
