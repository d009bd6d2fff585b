// The log-on line: "TORVA TRV.CFG" at the end of the SFSEC<x>.BAT files of
// the violator level and of each level to check that the sysop agrees to.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hostfiles/batch_lines.h"
#include "install/install_session.h"

namespace torva {

// Asks one question per level (the violator level, then each level to
// check that is neither empty nor "0"; empty further levels become "0"
// first), adds the line to each file agreed to, and says after each
// question what was done.
void add_to_security_batches(InstallSession& session);
// The levels asked about, in order: the violator level, then each level to
// check that is neither empty nor "0".
std::vector<Text> logon_levels(const Config& config);
// The batch file with the log-on line added before its first Ctrl-Z;
// nothing when the file already runs the door at log-on (see
// first_logon_line).
std::optional<std::string> with_logon_line(std::string_view batch);
// The configuration the file's log-on line runs the door with, when it is
// not the installer's.
std::optional<Text> other_logon_config(Platform& platform, std::string_view batch);
// Adds the log-on line to the batch file, before its first Ctrl-Z, unless
// the file as it is now already runs the door at log-on (see
// first_logon_line). Creates the file when it is missing. True when the
// line was added.
bool add_logon_line(Platform& platform, std::string_view batch_name);

}  // namespace torva
