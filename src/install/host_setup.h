// The last stretch of the installer: the host's daily-limit editor, the
// clean-up of the display files in SFINIT.BAT, the user file in the work
// directory, and the closing advice.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "install/install_session.h"

namespace torva {

// SFINIT.BAT after one more installation: created with "@ECHO OFF" when
// missing, one more "REM" line, and the two lines that delete the display
// files at start-up unless either is there already.
std::string sfinit_with_cleanup(std::optional<std::string_view> sfinit, std::string_view ansi_display_file,
                                std::string_view ascii_display_file);
// Runs the four parts in order and returns at the end of the installation.
// Failing file services here go to the installer's trap, which shows their
// number and goes on with the next part.
void finish_host_setup(InstallSession& session);

}  // namespace torva
