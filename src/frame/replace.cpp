#include "frame/replace.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <set>

#include "frame/ending_signals.h"
#include "frame/system_calls.h"
#include "frame/write_access.h"

namespace torva {

namespace {

// Replacements are named "." + the file's name + this + six characters: a
// mark of their own, so that sweeping them away never takes a sysop's file.
constexpr const char* kReplacementMark = ".torva-new-";

// A small fixed table the signal handlers can read without allocating.
constexpr int kPending = 16;
constexpr size_t kPathMax = 4096;
char pending_paths[kPending][kPathMax];
std::atomic<bool> pending_used[kPending];

void remember(const std::string& path) {
  if (path.size() >= kPathMax) return;
  for (int i = 0; i < kPending; ++i) {
    bool expected = false;
    if (pending_used[i].compare_exchange_strong(expected, true)) {
      std::memcpy(pending_paths[i], path.c_str(), path.size() + 1);
      return;
    }
  }
}

void forget(const std::string& path) {
  for (int i = 0; i < kPending; ++i) {
    if (pending_used[i].load() && path == pending_paths[i]) {
      pending_used[i].store(false);
      return;
    }
  }
}

std::string base_of(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool is_replacement_name(std::string_view name) {
  const size_t mark = name.rfind(kReplacementMark);
  return name.size() > 1 && name[0] == '.' && mark != std::string_view::npos && mark > 1 &&
         name.size() == mark + std::strlen(kReplacementMark) + 6;
}

// A replacement is locked by its writer from before its name appears until
// after it is renamed or removed, and the name appears only under a shared
// lock on the folder, which the sweeper takes exclusively: so the sweeper,
// which takes each replacement's lock without waiting, never meets one whose
// writer lives and has not locked it yet.
int lock_folder(const std::string& folder, int how) {
  int fd = sys::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  while (sys::flock(fd, how) != 0) {
    if (errno != EINTR) {
      sys::close(fd);
      return -1;
    }
  }
  return fd;
}

int make_locked_temp(const std::string& target, std::string& temp_path) {
  std::string name = folder_of(target) + "/." + base_of(target) + kReplacementMark + "XXXXXX";
  int folder = lock_folder(folder_of(target), LOCK_SH);
  int fd = sys::make_temp(name.data(), O_CLOEXEC);
  int error = errno;
  if (fd >= 0 && sys::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    error = errno;
    sys::close(fd);
    sys::unlink(name.c_str());
    fd = -1;
  }
  if (folder >= 0) sys::close(folder);
  if (fd < 0) {
    errno = error;
    return -1;
  }
  temp_path = name;
  return fd;
}

// Links `original` beside `target` under a replacement's name, made up
// afresh until one is free. Returns 0 or an errno value.
int link_beside(const std::string& original, const std::string& target, std::string& made) {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  const std::string stem = folder_of(target) + "/." + base_of(target) + kReplacementMark;
  for (int attempt = 0; attempt < 16; ++attempt) {
    unsigned char bits[6] = {};
    if (getrandom(bits, sizeof bits, GRND_NONBLOCK) != sizeof bits) {
      const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
      for (size_t i = 0; i < sizeof bits; ++i) {
        bits[i] = static_cast<unsigned char>((now >> (5 * i)) ^ (getpid() >> i) ^ (attempt * 37));
      }
    }
    std::string name = stem;
    for (unsigned char b : bits) name += kLetters[b % (sizeof kLetters - 1)];
    if (sys::link(original.c_str(), name.c_str()) == 0) {
      made = name;
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

std::set<std::string>& swept_folders() {
  static std::set<std::string> folders;
  return folders;
}

}  // namespace

int open_replacement(const std::string& path, Flush flush, Replacement& replacement, Links links) {
  replacement = Replacement{};
  replacement.flush = flush;
  struct stat named{};
  replacement.over_link = links == Links::replaced && lstat(path.c_str(), &named) == 0 && S_ISLNK(named.st_mode);
  int refused = 0;
  replacement.target = replacement.over_link ? path : final_target(path, refused);
  const std::string& target = replacement.target;
  if (refused) return refused;
  // In place of a link the file is a new one: nothing it leads to counts.
  struct stat old{};
  const bool exists = !replacement.over_link && stat(target.c_str(), &old) == 0;
  if (exists && S_ISDIR(old.st_mode)) return EISDIR;
  if (exists && S_ISBLK(old.st_mode)) return EACCES;
  if (int refused = replacement.over_link ? 0 : write_refusal(target)) return refused;
  if (exists && S_ISCHR(old.st_mode)) {
    replacement.fd = sys::open(target.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    if (replacement.fd < 0) return errno;
    replacement.in_place = true;
    return 0;
  }
  sweep_leftover_replacements(target);
  int fd;
  {
    // A handler must find every replacement there is to remove.
    EndingSignalsHeld held;
    fd = make_locked_temp(target, replacement.temp_path);
    if (fd < 0) return errno;
    remember(replacement.temp_path);
  }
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
  struct stat info{};
  if (!error && (r.over_link ? lstat : stat)(r.target.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) error = EISDIR;
  if (!error) sys::point("replace.written");
  if (!error && sys::rename(r.temp_path.c_str(), r.target.c_str()) != 0) error = errno;
  if (error) {
    discard_replacement(r);
    return error;
  }
  forget(r.temp_path);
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
    forget(r.temp_path);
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

int link_backup(const std::string& original, const std::string& backup, const FileStamp& read) {
  struct stat named{}, old{};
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
  int fd = sys::open(original.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno;
  auto end = [&](int error) {
    sys::close(fd);
    return error;
  };
  struct stat held{};
  if (fstat(fd, &held) != 0) return end(errno);
  if (stamp_from(held) != read || held.st_nlink != 1) return end(ESTALE);
  // Locked as a replacement is, so that a sweeper leaves the new name alone.
  if (sys::flock(fd, LOCK_EX | LOCK_NB) != 0) return end(errno);
  if (sys::fsync(fd) != 0) return end(errno);
  sweep_leftover_replacements(backup);
  std::string temp;
  {
    EndingSignalsHeld held_signals;
    int folder = lock_folder(folder_of(backup), LOCK_SH);
    int error = link_beside(original, backup, temp);
    if (folder >= 0) sys::close(folder);
    if (error) return end(error);
    remember(temp);
  }
  auto drop = [&](int error) {
    sys::unlink(temp.c_str());
    forget(temp);
    return end(error);
  };
  // The name made must be the file read, not one put in its place meanwhile.
  struct stat linked{};
  if (lstat(temp.c_str(), &linked) != 0 || linked.st_ino != held.st_ino || linked.st_dev != held.st_dev) {
    return drop(ESTALE);
  }
  if (sys::rename(temp.c_str(), backup.c_str()) != 0) return drop(errno);
  forget(temp);
  return end(sys::flush_folder(folder_of(backup)));
}

void sweep_leftover_replacements(const std::string& path) noexcept {
  try {
    std::string folder = folder_of(path);
    if (!swept_folders().insert(folder).second) return;
    int folder_fd = lock_folder(folder, LOCK_EX);
    if (folder_fd < 0) return;
    if (DIR* dir = fdopendir(dup(folder_fd))) {
      while (dirent* entry = readdir(dir)) {
        if (!is_replacement_name(entry->d_name)) continue;
        int fd = openat(dirfd(dir), entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        // Unlocked: its writer is gone (a live one holds the lock).
        struct stat info{};
        if (sys::flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
          unlinkat(dirfd(dir), entry->d_name, 0);
        }
        ::close(fd);
      }
      closedir(dir);
    }
    sys::close(folder_fd);
  } catch (...) {
    // Out of memory for the folder's name: the leftovers wait for another run.
  }
}

void remove_pending_replacements() noexcept {
  for (int i = 0; i < kPending; ++i) {
    if (pending_used[i].load()) ::unlink(pending_paths[i]);
  }
}

}  // namespace torva
