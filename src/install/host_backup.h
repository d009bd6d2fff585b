// The backups of the host's files that torva install and torva uninstall
// change: the file as the last change found it, made as a second name of
// the old file where that leaves what a copy would, and the first backup
// ever made, kept through any number of changes.
#pragma once

#include <sys/stat.h>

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
  // Whether the file's bytes hold TORVA's lines; with `first` only. Such
  // bytes are no board before TORVA, so `first` is never made of them.
  bool (*holds_torva)(std::string_view bytes) = nullptr;
};
BackupNames backup_names(std::string_view host_file);

// What keep_first_backup did.
struct FirstBackup {
  int error = 0;          // errno value of the write, 0: none
  bool withheld = false;  // still missing: the bytes it would be made of hold TORVA's lines
};
// Makes `first` once: when nothing is at that name (a link counts as
// something and is left alone), it becomes a copy of the backup at `last`
// as it stands before the change replaces it (a plain file made by an
// earlier change, or by an older TORVA that kept no first one), or, when
// there is none, of `old`, the file as read, if given; durably, as a
// backup of the file `host` describes (see write_backup_copy), its mode no
// wider than that of the backup it is copied from either. Bytes that
// `names.holds_torva` takes are not copied. A backup at `last` that cannot
// be read raises its error number.
FirstBackup keep_first_backup(const std::string& last, const std::string& first, std::optional<std::string_view> old,
                              const BackupNames& names, const struct stat& host);

// Puts `bytes` at `path` in one step, durably, never through a link, as a
// backup of the file `host` describes, never readable by more users than
// that file: a new one gets its owner, group and mode; a plain file there
// keeps its own owner, group and mode, less what the file's mode does not
// allow. A group other than the file's gets no rights. Returns 0 or an
// errno value.
int write_backup_copy(const std::string& path, std::string_view bytes, const struct stat& host);

// Makes `backup` a second name of `original`, durably, when the original is
// still the file read (`read`), a plain file with no other name, and the
// backup is missing or a plain file of the same owner, group and mode, on
// the same file system; both may be written. Returns 0, or an errno value
// with nothing changed, and the backup is then to be copied (a symbolic
// link on either side is EPERM).
int link_backup(const std::string& original, const std::string& backup, const FileStamp& read);

}  // namespace torva
