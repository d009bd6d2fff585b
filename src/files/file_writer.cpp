#include "files/file_writer.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/error.h"
#include "files/disk.h"
#include "files/replace.h"
#include "files/system_calls.h"
#include "files/write_access.h"

namespace torva {

namespace {
// Writes are held back until close, up to this much, so that a log entry or
// a record reaches the disk in one write and never interleaves with another run's.
constexpr size_t kWriteHoldBack = 256 * 1024;
}  // namespace

void FileWriter::add(std::string_view bytes) {
  buffer_.append(bytes);
  if (buffer_.size() >= kWriteHoldBack && mode_ != FileMode::append) flush();
}

int FileWriter::write_all(std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t put = sys::write(fd_, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return errno;
    if (put == 0) return ENOSPC;
    done += static_cast<size_t>(put);
  }
  return 0;
}

void FileWriter::write_out(std::string_view bytes) {
  if (int error = write_all(bytes)) raise_error(Disk::error_for(error, path_), path_);
}

void FileWriter::flush() {
  if (buffer_.empty()) return;
  // Cleared even when the write fails, so a failure is reported once; the
  // storage stays for the next bytes.
  std::string_view pending = buffer_;
  try {
    write_out(pending);
  } catch (...) {
    buffer_.clear();
    write_failed_ = true;
    throw;
  }
  buffer_.clear();
}

void FileWriter::copy_from(int from_fd, const std::string& from_path, long long at, long long length) {
  try {
    flush();
    off_t offset = static_cast<off_t>(at);
    while (length > 0) {
      // The system copies between the files itself where it can, as cp does.
      ssize_t done = sys::copy_file_range(from_fd, &offset, fd_, static_cast<size_t>(length));
      if (done < 0 && errno == EINTR) continue;
      if (done <= 0) break;
      length -= done;
    }
    char chunk[64 * 1024];
    while (length > 0) {
      ssize_t got = sys::pread(from_fd, chunk, static_cast<size_t>(std::min<long long>(length, sizeof chunk)), offset);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) raise_error(Disk::error_for(errno, from_path), from_path);
      if (got == 0) raise_error(kInputPastEnd, from_path);
      write_out(std::string_view(chunk, static_cast<size_t>(got)));
      offset += got;
      length -= got;
    }
  } catch (...) {
    write_failed_ = true;
    throw;
  }
}

void FileWriter::prepare_commit() {
  if (mode_ == FileMode::append) return;  // written at the commit, in one write
  try {
    flush();
  } catch (...) {
    abandon();
    throw;
  }
  if (!replacing()) return;
  if (write_failed_) {
    discard_replacement(replacement_);
    raise_error(kDeviceError, path_);
  }
  if (int error = flush_replacement(replacement_)) raise_error(Disk::error_for(error, path_), path_);
}

void FileWriter::commit(bool lock_held) {
  if (mode_ == FileMode::append) return commit_append(lock_held);
  try {
    flush();
  } catch (...) {
    abandon();
    throw;
  }
  if (replacing()) {
    // A replacement that lost bytes on the way is never put in place.
    if (write_failed_) {
      discard_replacement(replacement_);
      raise_error(kDeviceError, path_);
    }
    int error = commit_replacement(replacement_);
    if (error) raise_error(Disk::error_for(error, path_), path_);
    return;
  }
  if (sys::close(fd_) != 0) raise_error(Disk::error_for(errno, path_), path_);
}

void FileWriter::commit_append(bool lock_held) {
  if (!lock_held) {
    while (sys::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  int error = 0;
  struct stat before {};
  if (fstat(fd_, &before) != 0) error = errno;
  if (!error && !buffer_.empty()) {
    error = write_all(buffer_);
    buffer_.clear();
    if (!error) sys::point("append.written");
    // A pipe or a device (a log linked to /dev/null, say) has nothing to flush.
    if (!error && sys::fsync(fd_) != 0 && errno != EINVAL) error = errno;
    if (!error && created_) error = sys::flush_folder(folder_of(path_));
    // Whatever part reached the file is cut off again, so that the file is
    // exactly as it was: a fragment would be read as a line of its own.
    if (error && sys::ftruncate(fd_, before.st_size) == 0) sys::fsync(fd_);
  }
  if (sys::close(fd_) != 0 && !error) error = errno;
  if (error) raise_error(Disk::error_for(error, path_), path_);
}

void FileWriter::abandon() noexcept {
  try {
    if (replacing()) return discard_replacement(replacement_);
    if (mode_ == FileMode::append) return commit_append(false);
    flush();
  } catch (...) {
    if (mode_ == FileMode::append) return;  // closed already
  }
  sys::close(fd_);
}

}  // namespace torva
