#include "install/host_backup.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>

#include <optional>

#include "files/file_bytes.h"
#include "files/leftovers.h"
#include "files/replace.h"
#include "files/system_calls.h"
#include "files/write_access.h"
#include "hostfiles/batch_edit.h"
#include "hostfiles/menu_entry.h"

namespace torva {

namespace {

bool sf_bat_runs_torva(std::string_view sf_bat) { return !letters_running_torva(sf_bat).empty(); }

}  // namespace

BackupNames backup_names(std::string_view host_file) {
  const Text name = upper_case(host_file);
  if (name == "SF.BAT") return {"SFBAT.BAK", "SFBAT.ORG", sf_bat_runs_torva};
  if (name == "SFDOOR.MNU") return {"SFDOOR.BAK", "SFDOOR.ORG", holds_torva_entry};
  return {name.substr(0, name.rfind('.')) + ".BAK", {}};
}

FirstBackup keep_first_backup(const std::string& last, const std::string& first, std::optional<std::string_view> old,
                              const BackupNames& names, const struct stat& host) {
  struct stat there {};
  if (lstat(first.c_str(), &there) == 0) return {};
  if (errno != ENOENT) return {errno};
  std::optional<FileBytes> earlier;
  struct stat like = host;
  if (lstat(last.c_str(), &there) == 0 && S_ISREG(there.st_mode)) {
    earlier = read_file_bytes(last, last, true);
    like.st_mode &= there.st_mode | ~static_cast<mode_t>(0777);
  }
  if (!earlier && !old) return {};
  const std::string_view bytes = earlier ? earlier->view() : *old;
  if (names.holds_torva && names.holds_torva(bytes)) return {0, true};
  return {write_backup_copy(first, bytes, like)};
}

int write_backup_copy(const std::string& path, std::string_view bytes, const struct stat& host) {
  struct stat there {};
  const bool kept = lstat(path.c_str(), &there) == 0 && S_ISREG(there.st_mode);
  Replacement r;
  if (int error = open_replacement(path, Flush::durable, r, Links::replaced)) return error;
  // Given before a byte is written: the new file is private until then.
  if (!kept && sys::fchown(r.fd, host.st_uid, host.st_gid) != 0) {
    sys::fchown(r.fd, static_cast<uid_t>(-1), host.st_gid);
  }
  // A backup there keeps its own mode but what the file itself does not
  // allow: one an older TORVA made 644 of a private file is private now.
  struct stat made {};
  mode_t mode = host.st_mode & (kept ? there.st_mode : ~mode_t{0}) & 0777;
  if (fstat(r.fd, &made) != 0 || made.st_gid != host.st_gid) mode &= ~static_cast<mode_t>(070);
  if (sys::fchmod(r.fd, mode) != 0) {
    const int error = errno;
    discard_replacement(r);
    return error;
  }
  if (int error = write_replacement(r, bytes)) return error;
  return commit_replacement(r);
}

int link_backup(const std::string& original, const std::string& backup, const FileStamp& read) {
  struct stat named {
  }, old{};
  if (lstat(original.c_str(), &named) != 0) return errno;
  if (!S_ISREG(named.st_mode)) return EPERM;
  // Another name would see the backup change when the file is written through it.
  if (named.st_nlink != 1) return EMLINK;
  if (int refused = write_refusal(original)) return refused;
  if (lstat(backup.c_str(), &old) == 0) {
    if (!S_ISREG(old.st_mode)) return EPERM;
    if (int refused = write_refusal(backup)) return refused;
    // A backup the sysop gave an owner or mode of its own keeps them: copied.
    if (old.st_uid != named.st_uid || old.st_gid != named.st_gid || (old.st_mode & 07777) != (named.st_mode & 07777)) {
      return EPERM;
    }
  } else if (errno != ENOENT) {
    return errno;
  }
  int fd = open_without_waiting(original, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno;
  auto end = [&](int error) {
    sys::close(fd);
    return error;
  };
  struct stat held {};
  if (fstat(fd, &held) != 0) return end(errno);
  if (stamp_from(held) != read || held.st_nlink != 1) return end(ESTALE);
  // Locked as a replacement is, so that a sweeper leaves the new name alone.
  if (sys::flock(fd, LOCK_EX | LOCK_NB) != 0) return end(errno);
  if (sys::fsync(fd) != 0) return end(errno);
  sweep_leftover_replacements(backup);
  std::string temp;
  if (int error = link_as_replacement(original, backup, temp)) return end(error);
  auto drop = [&](int error) {
    sys::unlink(temp.c_str());
    forget_replacement(temp);
    return end(error);
  };
  // The name made must be the file read, not one put in its place meanwhile.
  struct stat linked {};
  if (lstat(temp.c_str(), &linked) != 0 || linked.st_ino != held.st_ino || linked.st_dev != held.st_dev) {
    return drop(ESTALE);
  }
  if (sys::rename(temp.c_str(), backup.c_str()) != 0) return drop(errno);
  forget_replacement(temp);
  return end(sys::flush_folder(folder_of(backup)));
}

}  // namespace torva
