#include "files/replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "files/file_bytes.h"
#include "files/leftovers.h"
#include "files/system_calls.h"
#include "files/write_access.h"

namespace torva {

int open_replacement(const std::string& path, Flush flush, Replacement& replacement, Links links) {
  replacement = Replacement{};
  replacement.flush = flush;
  struct stat named {};
  replacement.over_link = links == Links::replaced && lstat(path.c_str(), &named) == 0 && S_ISLNK(named.st_mode);
  // In place of a link the file is a new one: nothing it leads to counts.
  if (replacement.over_link) {
    replacement.target = path;
  } else if (int refused = writing_refusal(path, replacement.target)) {
    return refused;
  }
  const std::string& target = replacement.target;
  struct stat old {};
  const bool exists = !replacement.over_link && stat(target.c_str(), &old) == 0;
  if (exists && S_ISDIR(old.st_mode)) return EISDIR;
  if (exists && S_ISBLK(old.st_mode)) return EACCES;
  // A FIFO or a socket is another program's way in: written into, one
  // nobody reads would hold the run; renamed over, the other program would
  // lose it. Refused as an open of it for writing is.
  if (exists && (S_ISFIFO(old.st_mode) || S_ISSOCK(old.st_mode))) return ENXIO;
  if (exists && S_ISCHR(old.st_mode)) {
    replacement.fd = open_without_waiting(target, O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    if (replacement.fd < 0) return errno;
    replacement.in_place = true;
    return 0;
  }
  sweep_leftover_replacements(target);
  const int fd = make_replacement_file(target, replacement.temp_path);
  if (fd < 0) return errno;
  replacement.fd = fd;
  // The new file gets the old one's owner, group and mode, or, when there
  // is none, the folder's owner (for root) and the usual mode. The owner
  // goes first: a change of owner clears the set-id bits of the mode. A
  // user who may not give the old owner keeps the file under their own.
  mode_t mode;
  if (exists) {
    if (sys::fchown(fd, old.st_uid, old.st_gid) != 0) sys::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    mode = old.st_mode & 07777;
  } else {
    give_folder_owner(fd, target);
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  sys::fchmod(fd, mode);
  return 0;
}

int commit_replacement(Replacement& r) {
  if (r.in_place) {
    int error = sys::close(r.fd) == 0 ? 0 : errno;
    r.fd = -1;
    return error;
  }
  const bool durable = r.flush == Flush::durable;
  int error = 0;
  if (durable && !r.flushed && sys::fsync(r.fd) != 0) error = errno;
  struct stat info {};
  if (!error && (r.over_link ? lstat : stat)(r.target.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) error = EISDIR;
  if (!error) sys::point("replace.written");
  if (!error && sys::rename(r.temp_path.c_str(), r.target.c_str()) != 0) error = errno;
  if (error) {
    discard_replacement(r);
    return error;
  }
  forget_replacement(r.temp_path);
  sys::point("replace.renamed");
  // Closed only now: the lock on the new file keeps sweepers off it until
  // it has its final name.
  if (sys::close(r.fd) != 0 && !durable) error = errno;
  r.fd = -1;
  if (durable && !error) error = sys::flush_folder(folder_of(r.target));
  return error;
}

void discard_replacement(Replacement& r) noexcept {
  if (r.fd >= 0) sys::close(r.fd);
  r.fd = -1;
  if (!r.temp_path.empty()) {
    sys::unlink(r.temp_path.c_str());
    forget_replacement(r.temp_path);
  }
}

int flush_replacement(Replacement& r) {
  if (r.flush != Flush::durable || r.flushed || r.in_place) return 0;
  if (sys::fsync(r.fd) != 0) {
    int error = errno;
    discard_replacement(r);
    return error;
  }
  r.flushed = true;
  return 0;
}

int write_replacement(Replacement& r, std::string_view content) {
  size_t done = 0;
  while (done < content.size()) {
    ssize_t put = sys::write(r.fd, content.data() + done, content.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      int error = put < 0 ? errno : ENOSPC;
      discard_replacement(r);
      return error;
    }
    done += static_cast<size_t>(put);
  }
  return 0;
}

int replace_whole_file(const std::string& path, std::string_view content, Flush flush, Links links) {
  Replacement r;
  if (int error = open_replacement(path, flush, r, links)) return error;
  if (int error = write_replacement(r, content)) return error;
  return commit_replacement(r);
}

}  // namespace torva
