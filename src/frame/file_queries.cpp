#include "frame/file_queries.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "frame/error.h"
#include "frame/system_calls.h"
#include "frame/text.h"

namespace torva {

void lock_slot(Files& files, int slot) { files.lock(slot); }

bool slot_still_named(Files& files, int slot) {
  struct stat held{}, named{};
  return fstat(files.descriptor(slot), &held) == 0 && stat(files.path(slot).c_str(), &named) == 0 &&
         held.st_ino == named.st_ino && held.st_dev == named.st_dev;
}

int last_byte(Files& files, int slot) {
  int fd = files.descriptor(slot);
  struct stat info{};
  if (fd < 0 || fstat(fd, &info) != 0 || info.st_size == 0) return -1;
  unsigned char last = 0;
  if (sys::pread(fd, &last, 1, info.st_size - 1) != 1) return -1;
  return last;
}

bool ends_inside_line(const Disk& disk, std::string_view name) {
  int fd = -1;
  try {
    fd = sys::open(disk.resolve(name).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  } catch (const TorvaError&) {
    return false;
  }
  struct stat info{};
  unsigned char last = '\n';
  if (fd >= 0 && fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
      sys::pread(fd, &last, 1, info.st_size - 1) != 1) {
    last = '\n';
  }
  if (fd >= 0) sys::close(fd);
  return last != '\n' && last != '\r';
}

FileStamp stamp_of(Files& files, int slot) {
  struct stat info{};
  if (fstat(files.descriptor(slot), &info) != 0) return {};
  return FileStamp{static_cast<unsigned long long>(info.st_dev), static_cast<unsigned long long>(info.st_ino),
                   static_cast<long long>(info.st_size),
                   static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec};
}

std::optional<std::string> read_whole_file(const std::string& path, std::string_view name) {
  int fd = sys::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    raise_error(Disk::error_for(errno, path), std::string(name));
  }
  struct stat info{};
  if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    sys::close(fd);
    raise_error(kAccessError, std::string(name));
  }
  // Read straight into the string, sized by what the file holds now; a
  // file that grows meanwhile is read on to its end.
  std::string bytes;
  size_t used = 0;
  bytes.resize(info.st_size > 0 ? static_cast<size_t>(info.st_size) + 1 : 64 * 1024);
  for (;;) {
    if (used == bytes.size()) bytes.resize(2 * bytes.size());
    ssize_t got = sys::read(fd, bytes.data() + used, bytes.size() - used);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      int error = errno;
      sys::close(fd);
      raise_error(Disk::error_for(error, path), std::string(name));
    }
    if (got == 0) break;
    used += static_cast<size_t>(got);
  }
  bytes.resize(used);
  sys::close(fd);
  return bytes;
}

bool same_file_at(const std::string& a, const std::string& b) {
  struct stat sa{}, sb{};
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_ino == sb.st_ino &&
         sa.st_dev == sb.st_dev;
}

bool same_file(const Disk& disk, std::string_view a, std::string_view b) {
  try {
    return same_file_at(disk.resolve(a), disk.resolve(b));
  } catch (const TorvaError&) {
    return false;
  }
}

std::optional<std::string> read_bytes(const Disk& disk, std::string_view name) {
  try {
    return read_whole_file(disk.resolve(name), name);
  } catch (const TorvaError&) {
    return std::nullopt;
  }
}

std::vector<std::string> names_listed_with(const Disk& disk, std::string_view directory, std::string_view own) {
  std::vector<std::string> names = disk.list(directory);
  std::string name = upper_case(own);
  auto at = std::lower_bound(names.begin(), names.end(), name);
  if (at == names.end() || *at != name) names.insert(at, name);
  return names;
}

}  // namespace torva
