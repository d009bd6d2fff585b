// The backups of the host's files that torva install and torva uninstall
// change: the file as the last change found it, made as a second name of
// the old file where that leaves what a copy would, and the first backup
// ever made, kept through any number of changes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/text.h"
#include "files/file_stamp.h"

namespace torva {

// Where a host file's backups go, in DOS names: `last` holds the file as
// the last change found it (SFBAT.BAK for SF.BAT, SFDOOR.BAK, SFSEC10.BAK,
// SFINIT.BAK); `first`, for SF.BAT and SFDOOR.MNU, which the installer
// changes, the oldest backup (SFBAT.ORG, SFDOOR.ORG), so that the board as
// it was before TORVA survives install and uninstall done again and again.
// The files uninstall alone changes get no `first`: their first backup
// would hold TORVA's lines, and uninstall leaves them as they were before.
struct BackupNames {
  Text last;
  Text first;  // empty: none
};
BackupNames backup_names(std::string_view host_file);

// Makes `first` once: when nothing is at that name (a link counts as
// something and is left alone), it becomes a copy of the backup at `last`
// as it stands before the change replaces it (a plain file made by an
// earlier change, or by an older TORVA that kept no first one), or, when
// there is none, of `old`, the file as read, if given; durably. Returns 0 or the errno
// value of the write; a backup at `last` that cannot be read raises its
// error number.
int keep_first_backup(const std::string& last, const std::string& first, std::optional<std::string_view> old);

// Makes `backup` a second name of `original`, durably, when the original is
// still the file read (`read`), a plain file with no other name, and the
// backup is missing or a plain file of the same owner, group and mode, on
// the same file system; both may be written. Returns 0, or an errno value
// with nothing changed, and the backup is then to be copied (a symbolic
// link on either side is EPERM).
int link_backup(const std::string& original, const std::string& backup, const FileStamp& read);

}  // namespace torva
