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

// Opens a file to be read whole: -1 when there is none; a folder or another
// failure raises its error. With `plain_only` a FIFO or device is opened
// without waiting for a writer and refused, as a folder is, as NotPlainFile.
int open_whole(const std::string& path, std::string_view name, struct stat& info, bool plain_only = false) {
  int fd = sys::open(path.c_str(), O_RDONLY | O_CLOEXEC | (plain_only ? O_NONBLOCK : 0));
  if (fd < 0) {
    if (errno == ENOENT) return -1;
    raise_error(Disk::error_for(errno, path), std::string(name));
  }
  if (fstat(fd, &info) == 0 && (S_ISDIR(info.st_mode) || (plain_only && !S_ISREG(info.st_mode)))) {
    sys::close(fd);
    if (plain_only) throw NotPlainFile(name, info.st_mode);
    raise_error(kAccessError, std::string(name));
  }
  return fd;
}

}  // namespace

void refuse_unless_plain_file(const std::string& path, std::string_view name) {
  struct stat info {};
  const int fd = open_whole(path, name, info, true);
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
  int fd = open_whole(path, name, info);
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
  int fd = open_whole(path, name, info, plain_only);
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
