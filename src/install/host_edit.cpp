#include "install/host_edit.h"

#include <sys/stat.h>

#include <optional>

#include "base/error.h"
#include "files/replace.h"
#include "files/write_access.h"

namespace torva {

void end_installer(std::string message) { throw ProgramExit{ExitStatus::error_report, std::move(message)}; }

void end_installer(std::string_view file, std::string_view doing, const TorvaError& error) {
  // What has been changed so far is told after this line.
  end_installer("torva: cannot " + std::string(doing) + " " + std::string(file) + ": " + error_meaning(error.number()) +
                (error.number() == kDiskFull ? "; make room on the disk and run the command again"
                                             : "; the installation stops here"));
}

void end_installer(Platform& platform, std::string_view file, std::string_view doing, const TorvaError& error) {
  bool planted = false;
  try {
    planted = error.number() == kAccessError && planted_link_on_the_way(platform.disk.resolve(file));
  } catch (const TorvaError&) {
  }
  if (!planted) end_installer(file, doing, error);
  end_installer("torva: cannot " + std::string(doing) + " " + std::string(file) + ": " + kPlantedLinkFix +
                "; the installation stops here");
}

std::string HostBackupFailed::reason() const {
  if (unread_source.empty()) return error_meaning(number());
  return unread_source + ", which it is made of, cannot be read: " + error_meaning(number());
}

namespace {

// Whether `path` still names the file read, unchanged since (its inode,
// size and modification time as they were then).
bool still_the_file(const std::string& path, const FileStamp& read) {
  struct stat now {};
  return stat(path.c_str(), &now) == 0 && stamp_from(now) == read;
}

}  // namespace

bool replace_host_file(Platform& platform, std::string_view name, const HostPieces& pieces, const HostBackup& backup) {
  const std::string path = platform.disk.resolve(name);
  const std::string backup_path = platform.disk.resolve(backup.names.last);
  const std::string first_path = backup.names.first.empty() ? std::string() : platform.disk.resolve(backup.names.first);
  auto changed = [&] { return !still_the_file(path, backup.old.stamp()); };
  Replacement r;
  int error = open_replacement(path, Flush::durable, r);
  for (size_t i = 0; !error && i < pieces.size(); ++i) error = write_replacement(r, pieces[i]);
  // A mapped file that another program cut short fails the write (EFAULT).
  if (error && changed()) throw HostFileChanged(name);
  // Flushed first, so that the last look below stands right before the
  // rename, not before the long flush of a long file.
  if (!error) error = flush_replacement(r);
  if (error) raise_error(Disk::error_for(error, path), std::string(name));
  if (changed()) {
    discard_replacement(r);
    throw HostFileChanged(name);
  }
  // The copy takes the place of a link, never writes through one: a link
  // to SF.BAT itself would have it overwritten, a link another user made
  // would send the host's bytes anywhere.
  struct stat host {};
  if (stat(path.c_str(), &host) != 0) {
    const int failed = errno;
    discard_replacement(r);
    raise_error(Disk::error_for(failed, path), std::string(name));
  }
  auto backup_failed = [&](int number, const Text& backup_name, const Text& unread = {}) {
    discard_replacement(r);
    throw HostBackupFailed(number, backup_name, unread);
  };
  bool withheld = false;
  if (!first_path.empty()) {
    const std::optional<std::string_view> old = backup.first ? std::optional<std::string_view>(backup.old.view())
                                                             : std::nullopt;
    FirstBackup kept;
    try {
      kept = keep_first_backup(backup_path, first_path, old, backup.names, host);
    } catch (const TorvaError& unread) {
      // The last backup, which it would be made of, could not be read.
      backup_failed(unread.number(), backup.names.first, backup.names.last);
    }
    if (kept.error) backup_failed(Disk::error_for(kept.error, first_path), backup.names.first);
    withheld = kept.withheld;
  }
  if (link_backup(path, backup_path, backup.old.stamp()) != 0) {
    if (int failed = write_backup_copy(backup_path, backup.old.view(), host)) {
      backup_failed(Disk::error_for(failed, backup_path), backup.names.last);
    }
  }
  if (changed()) {
    discard_replacement(r);
    throw HostFileChanged(name);
  }
  if (int failed = commit_replacement(r)) raise_error(Disk::error_for(failed, path), std::string(name));
  return withheld;
}

}  // namespace torva
