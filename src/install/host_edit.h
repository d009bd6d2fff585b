// How the installer writes the host's files: with a backup of the file as
// it was read, never over another program's change, and how it stops on a
// file it cannot read or write.
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"
#include "files/file_bytes.h"
#include "frame/platform.h"
#include "hostfiles/host_text.h"
#include "install/host_backup.h"

namespace torva {

// A host file as it was read, kept under another name when it is replaced.
struct HostBackup {
  BackupNames names;     // see backup_names
  const FileBytes& old;  // the file as read
  bool first = true;     // the file as read may be kept as the first backup
};
// Raised, as a permission refused (70), when a host file is no longer the
// file that was read: its new bytes are pieces of the old ones, which a long
// file lends in place, so another program's change meanwhile would end up
// mixed into them; the file is left as that program left it.
struct HostFileChanged : TorvaError {
  explicit HostFileChanged(std::string_view name) : TorvaError(kPermissionDenied, std::string(name)) {}
};
// Raised when a backup of a host file cannot be made, with the backup's
// error and name (file()); the host file is then left as it was.
struct HostBackupFailed : TorvaError {
  HostBackupFailed(int number, std::string backup, std::string unread = {})
      : TorvaError(number, std::move(backup)), unread_source(std::move(unread)) {}
  // Why, in the sysop's words: the error, or the older backup it is made
  // of that could not be read.
  std::string reason() const;
  std::string unread_source;  // that older backup; empty: the write failed
};
// Puts the pieces in place of the file, making the backups once the new
// bytes are written and before they are put in place, so that the file is
// never changed without them: the first backup kept first (see
// keep_first_backup), then the last: a second name of the old file where
// that leaves the same backup as a copy (see link_backup), a copy otherwise,
// which takes the place of a link there. The file must still be the one the
// backup holds, looked at last right before the rename, or HostFileChanged
// is raised and the file left as it is. Every failure raises its error; a
// backup's raises HostBackupFailed. Returns true when the first backup is
// still missing as the file held TORVA's lines already (FirstBackup::withheld).
bool replace_host_file(Platform& platform, std::string_view name, const HostPieces& pieces, const HostBackup& backup);

// Ends the installer with one line on standard error naming what went wrong.
[[noreturn]] void end_installer(std::string message);
// The same for a host file that could not be read or written.
[[noreturn]] void end_installer(std::string_view file, std::string_view doing, const TorvaError& error);
// The same, naming a link another user planted on the way as the reason
// (giving rights would not help with it).
[[noreturn]] void end_installer(Platform& platform, std::string_view file, std::string_view doing,
                                const TorvaError& error);

}  // namespace torva
