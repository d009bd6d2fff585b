#include "frame/file_queries.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "frame/error.h"
#include "frame/system_calls.h"
#include "frame/text.h"

namespace torva {

bool still_named(const TextFile& file) {
  struct stat held {
  }, named{};
  return fstat(file.descriptor(), &held) == 0 && stat(file.path().c_str(), &named) == 0 &&
         held.st_ino == named.st_ino && held.st_dev == named.st_dev;
}

int last_byte(const TextFile& file) {
  int fd = file.descriptor();
  struct stat info {};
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
  struct stat info {};
  unsigned char last = '\n';
  if (fd >= 0 && fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
      sys::pread(fd, &last, 1, info.st_size - 1) != 1) {
    last = '\n';
  }
  if (fd >= 0) sys::close(fd);
  return last != '\n' && last != '\r';
}

TextFile open_log_to_append(Files& files, const Disk& disk) {
  TextFile log = files.open("TRV.LOG", FileMode::append);
  if (ends_inside_line(disk, "TRV.LOG")) log.print_text(kCutLineEnd);
  return log;
}

FileStamp stamp_from(const struct stat& info) {
  // Seconds and nanoseconds become one number: 2 s and 5 ns give 2000000005.
  return FileStamp{static_cast<unsigned long long>(info.st_dev), static_cast<unsigned long long>(info.st_ino),
                   static_cast<long long>(info.st_size),
                   static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec};
}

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
  // A folder opens for reading without complaint, so it has to be caught by its status. The
  // descriptor is closed before either error is raised, as no caller will get it.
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
  // A missing file gives -1 and passes.
  if (fd >= 0) sys::close(fd);
}

namespace {

// Reads the open file to its end and closes it.
std::string read_open_file(int fd, const struct stat& info, const std::string& path, std::string_view name) {
  // Read straight into the string, sized by what the file holds now; a
  // file that grows meanwhile is read on to its end.
  std::string bytes;
  size_t used = 0;
  // The spare byte leaves room for the read that finds the end: a file of 100 bytes gets 101, the
  // first read takes 100 and the second asks for 1 and gets 0, with no doubling.
  bytes.resize(info.st_size > 0 ? static_cast<size_t>(info.st_size) + 1 : 64 * 1024);
  for (;;) {
    // A full buffer must grow first, because a read of zero bytes returns 0 and would pass for the
    // end of the file.
    if (used == bytes.size()) bytes.resize(2 * bytes.size());
    ssize_t got = sys::read(fd, bytes.data() + used, bytes.size() - used);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      // Saved first, since closing may change errno.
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

FileStamp stamp_of(const TextFile& file) {
  struct stat info {};
  if (fstat(file.descriptor(), &info) != 0) return {};
  return stamp_from(info);
}

ChangeStamp change_stamp_of(const TextFile& file) {
  struct stat info {};
  if (fstat(file.descriptor(), &info) != 0) return {};
  return {stamp_from(info), static_cast<long long>(info.st_ctim.tv_sec) * 1000000000LL + info.st_ctim.tv_nsec};
}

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
  // Without this test a self-assignment would unmap the bytes it is meant to keep.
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

std::string_view NotPlainFile::kind() const {
  if (S_ISDIR(mode_)) return "a folder";
  if (S_ISFIFO(mode_)) return "a FIFO";
  if (S_ISSOCK(mode_)) return "a socket";
  if (S_ISCHR(mode_) || S_ISBLK(mode_)) return "a device";
  return "not a plain file";
}

bool same_file_at(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_ino == sb.st_ino && sa.st_dev == sb.st_dev;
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
  // The search relies on the list being sorted and in upper case. With A.TXT and C.TXT listed,
  // b.txt goes in between them as B.TXT, and a name already there is not added twice.
  auto at = std::lower_bound(names.begin(), names.end(), name);
  if (at == names.end() || *at != name) names.insert(at, name);
  return names;
}

}  // namespace torva
