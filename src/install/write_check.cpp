#include "install/write_check.h"

#include <sys/stat.h>
#include <unistd.h>

#include "base/error.h"
#include "files/folder_access.h"
#include "files/write_access.h"
#include "install/host_backup.h"

namespace torva {

Text write_check(Platform& p, const Text& name, bool through, std::string_view command) {
  std::string path;
  try {
    path = p.disk.resolve(name);
  } catch (const TorvaError&) {
    // A name the disk cannot place fails where it is written, with its error.
    return {};
  }
  const std::string again = " and run " + std::string(command) + " again";
  std::string target;
  const WriteBar bar = write_bar(path, target);
  if (bar == WriteBar::link_loop) return name + " is a loop of symbolic links; put the file in its place";
  if (bar == WriteBar::planted_link) return name + ": " + kPlantedLinkFix;
  // A backup cannot be put in a folder's place, and the file is not
  // replaced without it.
  if (p.disk.is_directory(name)) {
    if (through) return name + " is a folder, not a plain file; put the plain file in its place" + again;
    return name + " is a folder, so the old file cannot be kept under that name; move the folder away" + again;
  }
  struct stat info {};
  const bool mine = stat(path.c_str(), &info) == 0 && info.st_uid == geteuid();
  switch (bar) {
    case WriteBar::none:
    case WriteBar::link_loop:
    case WriteBar::planted_link: break;
    case WriteBar::read_only_disk:
      return name + " may not be written (it is on a read-only file system); mount that file system for writing" +
             again;
    case WriteBar::no_write_bit:
    case WriteBar::not_permitted:
      if (bar == WriteBar::no_write_bit || mine) {
        // One that may not be read either needs both.
        const char* rights = access(path.c_str(), R_OK) == 0 ? "u+w " : "u+rw ";
        return name + " may not be written (it is read-only); give write access to it (chmod " + rights +
               p.disk.typed_here(path) + ")" + again;
      }
      return name + " may not be written (it is another user's); give it to the board's user (chown), or give " +
             "that user write access to it," + again;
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
