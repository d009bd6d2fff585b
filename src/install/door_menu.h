// The installer's edit of the host's door menu SFDOOR.MNU: the door's entry
// on its letter's line.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hostfiles/door_letters.h"
#include "hostfiles/host_text.h"
#include "hostfiles/menu_entry.h"
#include "install/install_session.h"

namespace torva {

// The menu with line `position` replaced by `entry`; a shorter menu is
// first filled up to the line before it with filler entries. Lines keep
// their ends, new ones get the file's own, and no empty line is added.
// The pieces view `menu` and `entry`.
HostPieces door_menu_with_entry(std::string_view menu, int position, std::string_view entry);
// The menu as the installer leaves it: the entry on the letter's line, the
// lines of `old_doors` (letters TORVA's door leaves) given back as free
// doors, and so each TORVA entry on a letter whose SF.BAT section runs no
// TORVA, each of those named in `stale`.
std::string menu_after_install(std::string_view menu, std::optional<std::string_view> sf_bat, char door_letter,
                               const std::vector<char>& old_doors, std::string_view violator_level,
                               std::vector<Text>& stale);
// Backs the menu up as SFDOOR.BAK and rewrites it with the entry, with the
// installer's trap armed from here on: a menu that cannot be read or
// written shows the error number from row 15 and stays as it was.
void edit_door_menu(InstallSession& session);

}  // namespace torva
