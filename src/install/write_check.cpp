#include "install/write_check.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/error.h"
#include "files/folder_access.h"
#include "files/write_access.h"
#include "install/host_backup.h"

namespace torva {

namespace {

// The file as the sysop types it in the board's directory.
std::string typed_path(const Disk& disk, const std::string& path) {
  const std::string here = disk.current_directory() + "/";
  return path.starts_with(here) ? path.substr(here.size()) : path;
}

}  // namespace

Text write_check(Platform& p, const Text& name, bool through, std::string_view command) {
  std::string path;
  try {
    path = p.disk.resolve(name);
  } catch (const TorvaError&) {
    // A name the disk cannot place fails where it is written, with its error.
    return {};
  }
  const std::string again = " and run " + std::string(command) + " again";
  int refusal = 0;
  const std::string target = final_target(path, refusal);
  if (target.empty()) {
    if (refusal == ELOOP) return name + " is a loop of symbolic links; put the file in its place";
    return name + ": " + kPlantedLinkFix;
  }
  // A backup cannot be put in a folder's place, and the file is not
  // replaced without it.
  if (p.disk.is_directory(name)) {
    if (through) return name + " is a folder, not a plain file; put the plain file in its place" + again;
    return name + " is a folder, so the old file cannot be kept under that name; move the folder away" + again;
  }
  if (const int refused = write_refusal(path)) {
    struct stat info {};
    stat(path.c_str(), &info);
    if (refused == EROFS) {
      return name + " may not be written (it is on a read-only file system); mount that file system for writing" +
             again;
    }
    if ((info.st_mode & 0222) == 0 || info.st_uid == geteuid()) {
      // One that may not be read either needs both.
      const char* rights = access(path.c_str(), R_OK) == 0 ? "u+w " : "u+rw ";
      return name + " may not be written (it is read-only); give write access to it (chmod " + rights +
             typed_path(p.disk, path) + ")" + again;
    }
    return name + " may not be written (it is another user's); give it to the board's user (chown), or give that " +
           "user write access to it," + again;
  }
  if (!folder_writable(p.disk, folder_of(through ? target : path))) {
    return "the folder of " + name + " may not be written; give the board's user write access to it" + again;
  }
  return {};
}

Text install_write_check(Platform& p, const std::vector<Text>& batches) {
  std::vector<Text> files = batches;
  files.insert(files.end(), {"SF.BAT", "SFDOOR.MNU", "SFINIT.BAT"});
  for (const Text& file : files) {
    if (Text why = write_check(p, file, true, "torva install"); !why.empty()) return why;
    // A link in the backup's place is replaced by a file of its own, and
    // the first backup is made once, beside the last, where none is.
    const BackupNames backup = backup_names(file);
    if (backup.first.empty()) continue;
    struct stat there {};
    if (lstat(p.disk.resolve(backup.last).c_str(), &there) == 0 && S_ISLNK(there.st_mode)) continue;
    if (Text why = write_check(p, backup.last, false, "torva install"); !why.empty()) return why;
  }
  return {};
}

}  // namespace torva
