// The door's section of SF.BAT: the letter it is listed under on the door
// menu, and the door line right under that letter's label.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "install/install_session.h"

namespace torva {

inline constexpr std::string_view kDoorLine = "TORVA TRV.CFG /D";
inline constexpr std::string_view kDoorRemark = "REM Please Refer to TORVA.DOC if you come across any problems";

// Waits for a letter A to Z other than G and Q (either case; anything else
// is ignored) and keeps it, upper case, as the door letter. Not echoed.
void ask_door_letter(InstallSession& session);
// SF.BAT with the door line and the remark right after the first line that
// holds ":DOOR_" and the letter; a door line or remark that stood right
// after the label goes. Nothing when no line holds the label.
std::optional<std::string> sf_bat_with_door(std::string_view sf_bat, char door_letter);
// Backs SF.BAT up as SFBAT.BAK and rewrites it. A missing SF.BAT, or one
// without the label, ends the installer with nothing changed.
void insert_door_in_sf_bat(InstallSession& session);

}  // namespace torva
