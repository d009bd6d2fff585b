// The user file in the work directory, made ready before the host's files
// are edited, and the last stretch of the installer: the host's daily-limit
// editor, the clean-up of the display files in SFINIT.BAT, the closing
// advice and the check.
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
// The names of the current directory, one a line, upper case, as DIR /B
// lists them into the file `listing_name`, which it names too.
std::string directory_listing(Platform& p, std::string_view listing_name);

// What the installer finds of TRVUSER.DAT (nothing: no such file): an empty
// file is given its two title lines, one whose first line is not the title
// is no file the door made and is refused (see user_file_title_fault).
enum class UserFileFinding { missing, empty, whole, untitled };
UserFileFinding user_file_finding(std::optional<std::string_view> bytes);
// The refusal of such a file, naming it and the fix.
Text user_file_title_fault(std::string_view user_file);
// The two title lines of a new user file, dated today.
std::string user_file_titles(Platform& p);
// Ends the installer after the form and before the first host file, with
// status 1 and `line` (the fault and its fix) on the screen and as its
// report; the board is as it was.
[[noreturn]] void refuse_before_host_files(InstallSession& session, const Text& line);
// The work directory and the user file in it, made ready before any log-on
// line is added: created with its title lines when missing or empty.
// Refuses (status 1, no host file changed) a work directory that is not
// there and a user file without its title lines; a write that fails ends
// the installer there as well.
void prepare_user_file(InstallSession& session);

// Runs the last parts in order and returns at the end of the installation.
// Failing file services here go to the installer's trap, which shows their
// number and goes on with the next part.
void finish_host_setup(InstallSession& session);

}  // namespace torva
