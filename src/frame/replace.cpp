#include "frame/replace.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "frame/system_calls.h"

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

std::string directory_of(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string base_of(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int open_replacement(const std::string& path, std::string& temp_path) {
  std::string pattern = directory_of(path) + "." + base_of(path) + kReplacementMark + "XXXXXX";
  std::string buffer = pattern;
  int fd = sys::make_temp(buffer.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  temp_path = buffer;
  remember(temp_path);
  // The new file gets the old one's permissions, or the usual ones for a new file.
  struct stat info{};
  mode_t mode;
  if (stat(path.c_str(), &info) == 0) {
    mode = info.st_mode & 07777;
  } else {
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  sys::fchmod(fd, mode);
  return fd;
}

int commit_replacement(int fd, const std::string& temp_path, const std::string& path) {
  int error = 0;
  if (sys::close(fd) != 0) error = errno;
  struct stat info{};
  if (!error && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) error = EISDIR;
  if (!error) sys::point("replace.written");
  if (!error && sys::rename(temp_path.c_str(), path.c_str()) != 0) error = errno;
  if (error) sys::unlink(temp_path.c_str());
  else sys::point("replace.renamed");
  forget(temp_path);
  return error;
}

void discard_replacement(int fd, const std::string& temp_path) noexcept {
  sys::close(fd);
  sys::unlink(temp_path.c_str());
  forget(temp_path);
}

int replace_whole_file(const std::string& path, std::string_view content) {
  std::string temp_path;
  int fd = open_replacement(path, temp_path);
  if (fd < 0) return errno;
  size_t done = 0;
  while (done < content.size()) {
    ssize_t put = sys::write(fd, content.data() + done, content.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      int error = put < 0 ? errno : ENOSPC;
      discard_replacement(fd, temp_path);
      return error;
    }
    done += static_cast<size_t>(put);
  }
  return commit_replacement(fd, temp_path, path);
}

void remove_stale_replacements(const std::string& path) noexcept {
  std::string directory = directory_of(path);
  std::string prefix = "." + base_of(path) + kReplacementMark;
  DIR* dir = opendir(directory.c_str());
  if (!dir) return;
  while (dirent* entry = readdir(dir)) {
    std::string_view name = entry->d_name;
    // Exactly the names open_replacement makes: the prefix and six characters.
    if (name.size() == prefix.size() + 6 && name.substr(0, prefix.size()) == prefix) {
      ::unlinkat(dirfd(dir), entry->d_name, 0);
    }
  }
  closedir(dir);
}

void forget_pending_replacements() noexcept {
  for (auto& used : pending_used) used.store(false);
}

void remove_pending_replacements() noexcept {
  for (int i = 0; i < kPending; ++i) {
    if (pending_used[i].load()) ::unlink(pending_paths[i]);
  }
}

}  // namespace torva
