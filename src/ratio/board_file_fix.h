// What a sysop is told to do about one of the board's files that a sysop's
// command, or torva check, could not read or write: one rule for all of
// them, so that a folder, a loop of links or a file kept from this user
// gets the same fix whichever command met it.
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"
#include "files/disk.h"

namespace torva {

// Which file a failure concerns, for the fix it is given.
enum class BoardFile { config, user_file, log, output };

// What to do in place of a file that is not a plain one, or of a loop of
// symbolic links (which says what it is first).
extern const char kPlainFileFix[];
extern const char kLinkLoopFix[];

// The fix for `error`, met on `name` (as the board names it);
// `config_name` is the configuration the command reads.
std::string board_file_fix(const Disk& disk, BoardFile which, std::string_view name, const TorvaError& error,
                           std::string_view config_name);

}  // namespace torva
