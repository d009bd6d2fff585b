// Whether torva install and torva uninstall may write a file, asked of
// every file a run will write before it writes the first: a run that stops
// half way leaves a board with some of its lines and not others.
#pragma once

#include <string_view>
#include <vector>

#include "base/text.h"
#include "frame/platform.h"

namespace torva {

// Why the file `name` could not be written, as one line with its fix (the
// write protection the replacements obey, see files/write_access.h): a
// loop of links or a link another user planted on the way, a folder in its
// place, a file that is read-only or another user's, or a folder that may
// not be written. `through`: a link in the name's place is written
// through, and the new file made beside its target; otherwise (a backup,
// a deletion) the file takes the link's place. `command` is what the sysop
// runs again. Empty when the file can be written.
Text write_check(Platform& p, const Text& name, bool through, std::string_view command);
// The same for the first of the files torva install writes that could not
// be written: the log-on `batches` (SFSEC<x>.BAT), SF.BAT, SFDOOR.MNU and
// SFINIT.BAT, in the order it writes them, and the places of their backups.
Text install_write_check(Platform& p, const std::vector<Text>& batches);

}  // namespace torva
