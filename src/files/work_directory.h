// The work directory as the configuration's line 9 names it. The door and
// the installer join file names to it by this one rule, so that "WORK" and
// "WORK\" name one folder for both.
#pragma once

#include <string_view>

#include "base/text.h"

namespace torva {

// The work directory and a file name in it: a "\" goes between them unless
// the work directory is empty or already ends in "\", "/" or ":" (a drive).
Text work_file_name(std::string_view work_directory, std::string_view file_name);
// The folder itself, as a name to change into: without the separator the
// join would add or keep (a lone "\" or "/", the root, stays); empty for
// the current directory.
Text work_folder_name(std::string_view work_directory);

}  // namespace torva
