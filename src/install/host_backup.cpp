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

namespace torva {

BackupNames backup_names(std::string_view host_file) {
  const Text name = upper_case(host_file);
  if (name == "SF.BAT") return {"SFBAT.BAK", "SFBAT.ORG"};
  if (name == "SFDOOR.MNU") return {"SFDOOR.BAK", "SFDOOR.ORG"};
  return {name.substr(0, name.rfind('.')) + ".BAK", {}};
}

int keep_first_backup(const std::string& last, const std::string& first, std::optional<std::string_view> old) {
  struct stat there {};
  if (lstat(first.c_str(), &there) == 0) return 0;
  if (errno != ENOENT) return errno;
  std::optional<FileBytes> earlier;
  if (lstat(last.c_str(), &there) == 0 && S_ISREG(there.st_mode)) earlier = read_file_bytes(last, last, true);
  if (!earlier && !old) return 0;
  return replace_whole_file(first, earlier ? earlier->view() : *old, Flush::durable, Links::replaced);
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
