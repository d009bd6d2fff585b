// The host's own files in the board's directory, by name: those TORVA's
// installer edits and those the host writes or keeps for itself. No file
// TORVA writes of its own accord may take the place of any of them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "files/disk.h"

namespace torva {

// The drop files the host writes for a door at each call.
inline constexpr std::string_view kDropFiles[] = {"DOOR.SYS", "SFDOORS.DAT"};
// The host's user base (sfhost's; TORVA never reads it).
inline constexpr std::string_view kHostUserBase = "SFHOST.USR";

// Whether a file's name (without its folder) is that of a log-on batch,
// SFSEC<level>.BAT, in any letter case: the host runs the one of a caller's
// level at each log-on, whatever it holds.
bool is_security_batch_name(std::string_view name);
// The log-on batches the board's directory holds, as DIR lists them.
std::vector<std::string> security_batch_names(const Disk& disk);
// The host's files the installer edits: SF.BAT, SFDOOR.MNU, SFINIT.BAT,
// then each log-on batch there is.
std::vector<std::string> edited_host_files(const Disk& disk);

}  // namespace torva
