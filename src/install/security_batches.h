// The log-on line: "TORVA TRV.CFG" at the end of the SFSEC<x>.BAT files of
// the violator level and of each level to check that the sysop agrees to.
#pragma once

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
// Adds the log-on line to the batch file, before its first Ctrl-Z, unless
// the file as it is now already runs the door at log-on (see
// first_logon_line). Creates the file when it is missing. True when the
// line was added.
bool add_logon_line(Platform& platform, std::string_view batch_name);

}  // namespace torva
