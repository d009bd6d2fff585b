// The installer's backup of a host file (SFBAT.BAK, SFDOOR.BAK) made as a
// second name of the old file where that leaves what a copy would.
#pragma once

#include <string>

#include "frame/file_queries.h"

namespace torva {

// Makes `backup` a second name of `original`, durably, when the original is
// still the file read (`read`), a plain file with no other name, and the
// backup is missing or a plain file of the same owner, group and mode, on
// the same file system; both may be written. Returns 0, or an errno value
// with nothing changed, and the backup is then to be copied (a symbolic
// link on either side is EPERM).
int link_backup(const std::string& original, const std::string& backup, const FileStamp& read);

}  // namespace torva
