#include "files/file_bytes.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "files/system_calls.h"

namespace torva {

namespace {

// Files this long and more are mapped, not copied.
constexpr long long kMapAtLeast = 256 * 1024;

bool waits_on_another_program(mode_t mode) { return S_ISFIFO(mode) || S_ISSOCK(mode); }

}  // namespace

int open_without_waiting(const std::string& path, int flags, mode_t mode) {
  int fd = sys::open(path.c_str(), flags | O_NONBLOCK, mode);
  struct stat info {};
  // A plain file another program holds a lease on refuses a non-blocking
  // open; the lease is broken within the system's time, as for any open.
  if (fd < 0 && errno == EWOULDBLOCK && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
    return sys::open(path.c_str(), flags, mode);
  if (fd < 0 || (fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode))) return fd;
  const int status = fcntl(fd, F_GETFL);
  if (status != -1) fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  return fd;
}

void raise_open_error(int error, const std::string& path, std::string_view name) {
  // A FIFO opened for writing that nobody reads, and any socket, refuse
  // the open with ENXIO.
  struct stat info {};
  if (error == ENXIO && stat(path.c_str(), &info) == 0 && waits_on_another_program(info.st_mode))
    throw NotPlainFile(name, info.st_mode);
  raise_error(Disk::error_for(error, path), std::string(name));
}

int open_to_read(const std::string& path, std::string_view name, struct stat& info, bool plain_only) {
  const int fd = open_without_waiting(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    if (error == ENOENT) return -1;
    raise_open_error(error, path, name);
  }
  if (fstat(fd, &info) != 0 || S_ISREG(info.st_mode) || (!plain_only && S_ISCHR(info.st_mode))) return fd;
  sys::close(fd);
  if (!plain_only && S_ISDIR(info.st_mode)) raise_error(kAccessError, std::string(name));
  throw NotPlainFile(name, info.st_mode);
}

void refuse_fifo_or_socket(const std::string& path, std::string_view name) {
  struct stat info {};
  if (stat(path.c_str(), &info) == 0 && waits_on_another_program(info.st_mode)) throw NotPlainFile(name, info.st_mode);
}

void refuse_unless_plain_file(const std::string& path, std::string_view name) {
  struct stat info {};
  const int fd = open_to_read(path, name, info, true);
  if (fd >= 0) sys::close(fd);
}

namespace {

// Reads the open file to its end and closes it.
std::string read_open_file(int fd, const struct stat& info, const std::string& path, std::string_view name) {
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

}  // namespace

std::optional<std::string> read_whole_file(const std::string& path, std::string_view name) {
  struct stat info {};
  int fd = open_to_read(path, name, info);
  if (fd < 0) return std::nullopt;
  return read_open_file(fd, info, path, name);
}

FileBytes::FileBytes(FileBytes&& other) noexcept
    : copy_(std::move(other.copy_)),
      mapped_(std::exchange(other.mapped_, nullptr)),
      size_(other.size_),
      stamp_(other.stamp_) {}

FileBytes& FileBytes::operator=(FileBytes&& other) noexcept {
  if (this != &other) {
    if (mapped_) munmap(const_cast<char*>(mapped_), size_);
    copy_ = std::move(other.copy_);
    mapped_ = std::exchange(other.mapped_, nullptr);
    size_ = other.size_;
    stamp_ = other.stamp_;
  }
  return *this;
}

FileBytes::~FileBytes() {
  if (mapped_) munmap(const_cast<char*>(mapped_), size_);
}

std::optional<FileBytes> read_file_bytes(const std::string& path, std::string_view name, bool plain_only) {
  struct stat info {};
  int fd = open_to_read(path, name, info, plain_only);
  if (fd < 0) return std::nullopt;
  FileBytes bytes;
  bytes.stamp_ = stamp_from(info);
  if (S_ISREG(info.st_mode) && info.st_size >= kMapAtLeast) {
    // A file the system will not map is copied as a short one.
    void* mapped = sys::map_read(static_cast<size_t>(info.st_size), fd, 0);
    if (mapped != MAP_FAILED) {
      sys::close(fd);
      bytes.mapped_ = static_cast<const char*>(mapped);
      bytes.size_ = static_cast<size_t>(info.st_size);
      return bytes;
    }
  }
  bytes.copy_ = read_open_file(fd, info, path, name);
  return bytes;
}

bool NotPlainFile::character_device() const { return S_ISCHR(mode_); }

std::string_view NotPlainFile::kind() const {
  if (S_ISDIR(mode_)) return "a folder";
  if (S_ISFIFO(mode_)) return "a FIFO";
  if (S_ISSOCK(mode_)) return "a socket";
  if (S_ISCHR(mode_) || S_ISBLK(mode_)) return "a device";
  return "not a plain file";
}

std::optional<std::string> read_bytes(const Disk& disk, std::string_view name) {
  try {
    return read_whole_file(disk.resolve(name), name);
  } catch (const TorvaError&) {
    return std::nullopt;
  }
}

}  // namespace torva
