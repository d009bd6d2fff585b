#include "files/leftovers.h"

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

#include "files/ending_signals.h"
#include "files/system_calls.h"
#include "files/write_access.h"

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

int make_replacement_file(const std::string& target, std::string& temp_path) {
  // A handler must find every replacement there is to remove.
  EndingSignalsHeld held;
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
  remember(temp_path);
  return fd;
}

int link_as_replacement(const std::string& original, const std::string& target, std::string& made) {
  EndingSignalsHeld held;
  int folder = lock_folder(folder_of(target), LOCK_SH);
  int error = link_beside(original, target, made);
  if (folder >= 0) sys::close(folder);
  if (!error) remember(made);
  return error;
}

void forget_replacement(const std::string& path) noexcept { forget(path); }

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
        struct stat info {};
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
