// The writing side of a file slot: bytes held back and written in one go,
// so that a log entry or a record never interleaves with another run's, and
// the commit that puts them in place.
#pragma once

#include <string>
#include <string_view>

#include "frame/file_mode.h"

namespace torva {

class FileWriter {
 public:
  // `temp_path`: for a replacement, the file written beside `path`.
  FileWriter(int fd, std::string path, FileMode mode, std::string temp_path = {})
      : fd_(fd), mode_(mode), path_(std::move(path)), temp_path_(std::move(temp_path)) {}
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;

  int fd() const { return fd_; }
  const std::string& path() const { return path_; }

  void add(std::string_view bytes);
  // Appends `length` bytes of the file open on `from_fd` from `at` on, after
  // what is written so far, without passing them through the program where
  // the system can copy them.
  void copy_from(int from_fd, const std::string& from_path, long long at, long long length);
  // Puts what was written in place and closes the file.
  void commit();
  // Closes after a failure: a replacement is dropped, so the old file stays
  // as it was; other files get what can still be written.
  void abandon() noexcept;

 private:
  void write_out(std::string_view bytes);
  void flush();

  int fd_;
  FileMode mode_;
  std::string path_;
  std::string temp_path_;
  std::string buffer_;         // bytes not yet written
  bool write_failed_ = false;  // some bytes never reached the file
};

}  // namespace torva
