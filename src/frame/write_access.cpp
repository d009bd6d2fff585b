/*
 * Decides whether a path may be written and opens it, giving a file made by root to the owner of
 * its folder. open_for_writing asks write_refusal first, then opens, then calls give_folder_owner.
 * final_target stands apart: it follows symbolic links by hand to the path they end at.
 */
#include "frame/write_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "frame/system_calls.h"

namespace torva {

namespace {
constexpr int kMostLinks = 40;  // as the system's own limit
}  // namespace

std::string folder_of(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// The result need not exist; an empty string means that a link could not be read whole or that 40
// links were followed without reaching an end.
std::string final_target(const std::string& path) {
  std::string at = path;
  for (int hops = 0; hops < kMostLinks; ++hops) {
    struct stat info{};
    if (lstat(at.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return at;
    // The spare byte reveals a cut: a 5-byte link gets room for 6, so a length of 6 means it grew
    // after lstat.
    std::string target(static_cast<size_t>(info.st_size > 0 ? info.st_size : 4096) + 1, '\0');
    ssize_t length = readlink(at.c_str(), target.data(), target.size());
    if (length < 0 || static_cast<size_t>(length) >= target.size()) return {};
    target.resize(static_cast<size_t>(length));
    // A relative target counts from the link's own folder: "a/b" pointing to "c" gives "a/c".
    at = target.front() == '/' ? target : folder_of(at) + "/" + target;
  }
  return {};
}

int write_refusal(const std::string& path) {
  struct stat info{};
  if (stat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) return 0;
  // Root can pass faccessat even when no write bit is set, so the bits are tested first.
  if ((info.st_mode & 0222) == 0) return EACCES;
  if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return errno;
  return 0;
}

void give_folder_owner(int fd, const std::string& path) {
  if (geteuid() != 0) return;
  struct stat folder{};
  if (stat(folder_of(path).c_str(), &folder) != 0) return;
  // Root may give any owner; there is nothing to do when this fails.
  [[maybe_unused]] int ignored = sys::fchown(fd, folder.st_uid, folder.st_gid);
}

int open_for_writing(const std::string& path, int flags, bool& created) {
  if (int refused = write_refusal(path)) {
    errno = refused;
    return -1;
  }
  struct stat info{};
  // Asked before the open, which may itself create the file.
  created = stat(path.c_str(), &info) != 0;
  int fd = sys::open(path.c_str(), flags, 0666);
  if (fd >= 0 && created) give_folder_owner(fd, path);
  return fd;
}

}  // namespace torva
