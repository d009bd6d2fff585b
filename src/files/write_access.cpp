#include "files/write_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "files/file_bytes.h"
#include "files/system_calls.h"

namespace torva {

namespace {
constexpr int kMostLinks = 40;  // as the system's own limit
}  // namespace

std::string folder_of(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

namespace {

// The system's rule for links in a shared folder such as /tmp (sticky and
// writable by all): only a link of the running user or of the folder's
// owner is followed, so that nobody can point a board's file at one of
// theirs. The links are followed here, not by the system, so the rule is
// kept here, whether or not the system's own is switched on.
bool planted_link(const std::string& link, const struct stat& info) {
  if (info.st_uid == geteuid()) return false;
  struct stat folder {};
  if (stat(folder_of(link).c_str(), &folder) != 0) return false;
  return (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH) && info.st_uid != folder.st_uid;
}

// The owner of the file a path names, or, for one not made yet, of the
// folder it would be made in (whose owner it would get); -1 when neither is.
long owner_of_final(const std::string& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) == 0 || stat(folder_of(path).c_str(), &info) == 0) return info.st_uid;
  return -1;
}

}  // namespace

std::string final_target(const std::string& path, int& refusal) {
  std::string at = path;
  refusal = ELOOP;
  // The owners of the links on the way other than the running user and
  // root: each must own the file they lead to, or another user could point
  // this run's writes (root's above all) at any file.
  std::vector<uid_t> others;
  for (int hops = 0; hops < kMostLinks; ++hops) {
    struct stat info {};
    if (lstat(at.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
      const long owner = owner_of_final(at);
      for (uid_t other : others) {
        if (static_cast<long>(other) != owner) {
          refusal = EACCES;
          return {};
        }
      }
      refusal = 0;
      return at;
    }
    if (planted_link(at, info)) {
      refusal = EACCES;
      return {};
    }
    if (info.st_uid != geteuid() && info.st_uid != 0) others.push_back(info.st_uid);
    std::string target(static_cast<size_t>(info.st_size > 0 ? info.st_size : 4096) + 1, '\0');
    ssize_t length = readlink(at.c_str(), target.data(), target.size());
    if (length < 0 || static_cast<size_t>(length) >= target.size()) return {};
    target.resize(static_cast<size_t>(length));
    at = target.front() == '/' ? target : folder_of(at) + "/" + target;
  }
  return {};
}

bool planted_link_on_the_way(const std::string& path) {
  int refusal = 0;
  final_target(path, refusal);
  return refusal == EACCES;
}

bool link_loop_on_the_way(const std::string& path) {
  int refusal = 0;
  final_target(path, refusal);
  return refusal == ELOOP;
}

const char kPlantedLinkWhat[] =
    "is a link another user made, in a folder that all may write to or to a file not theirs, which is not "
    "written through";
const char kPlantedLinkRemedy[] = "remove the link, or keep the file in a folder of the board's own";
const std::string kPlantedLinkFix = std::string("it ") + kPlantedLinkWhat + "; " + kPlantedLinkRemedy;

int write_refusal(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) return 0;
  if ((info.st_mode & 0222) == 0) return EACCES;
  if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return errno;
  return 0;
}

int writing_refusal(const std::string& path, std::string& target) {
  int refused = 0;
  target = final_target(path, refused);
  return refused ? refused : write_refusal(target);
}

WriteBar write_bar(const std::string& path) {
  std::string target;
  return write_bar(path, target);
}

WriteBar write_bar(const std::string& path, std::string& target) {
  switch (writing_refusal(path, target)) {
    case 0: return WriteBar::none;
    case ELOOP: return WriteBar::link_loop;
    case EROFS: return WriteBar::read_only_disk;
    default: break;
  }
  if (target.empty()) return WriteBar::planted_link;
  struct stat info {};
  return stat(target.c_str(), &info) == 0 && (info.st_mode & 0222) == 0 ? WriteBar::no_write_bit
                                                                        : WriteBar::not_permitted;
}

void give_folder_owner(int fd, const std::string& path) {
  if (geteuid() != 0) return;
  struct stat folder {};
  if (stat(folder_of(path).c_str(), &folder) != 0) return;
  // Root may give any owner; there is nothing to do when this fails.
  [[maybe_unused]] int ignored = sys::fchown(fd, folder.st_uid, folder.st_gid);
}

int open_for_writing(const std::string& path, int flags, bool& created) {
  std::string target;
  if (int refused = writing_refusal(path, target)) {
    errno = refused;
    return -1;
  }
  struct stat info {};
  created = stat(target.c_str(), &info) != 0;
  // A link put in its place since it was followed is not followed now.
  int fd = open_without_waiting(target, flags | O_NOFOLLOW, 0666);
  // A link to /dev/stderr ends in a pipe, whose name is no path: only the
  // system can follow it there (and finds the same file as here otherwise).
  if (fd < 0 && errno != ELOOP && target != path) {
    fd = open_without_waiting(path, flags, 0666);
    created = false;
  }
  if (fd >= 0 && created) give_folder_owner(fd, target);
  return fd;
}

}  // namespace torva
