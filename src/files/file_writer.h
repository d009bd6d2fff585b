// The writing side of a file handle: bytes held back and written in one go,
// so that a log entry or a record never interleaves with another run's, and
// the commit that puts them in place.
#pragma once

#include <string>
#include <string_view>

#include "files/file_mode.h"
#include "files/replace.h"

namespace torva {

class FileWriter {
 public:
  // A file opened for writing or appending on `fd`; `created` when the open made it.
  FileWriter(int fd, std::string path, FileMode mode, bool created)
      : fd_(fd), mode_(mode), created_(created), path_(std::move(path)) {}
  // A replacement of the file named `path`.
  FileWriter(Replacement replacement, std::string path, FileMode mode)
      : fd_(replacement.fd), mode_(mode), path_(std::move(path)), replacement_(std::move(replacement)) {}
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;

  int fd() const { return fd_; }
  const std::string& path() const { return path_; }

  void add(std::string_view bytes);
  // Appends `length` bytes of the file open on `from_fd` from `at` on, after
  // what is written so far, without passing them through the program where
  // the system can copy them.
  void copy_from(int from_fd, const std::string& from_path, long long at, long long length);
  // Writes out what is held back and, for a replacement, flushes it to the
  // disk ahead of the commit. A failure closes the file (a replacement is
  // dropped) before it raises.
  void prepare_commit();
  // Puts what was written in place and closes the file. An append is made
  // under a lock on the file, unless `lock_held` says this program holds
  // the file's lock already, so that cutting a failed one off again cannot
  // take another node's line.
  void commit(bool lock_held = false);
  // Closes after a failure: a replacement is dropped, so the old file stays
  // as it was; other files get what can still be written.
  void abandon() noexcept;

 private:
  int write_all(std::string_view bytes);  // 0 or an errno value
  void write_out(std::string_view bytes);
  void flush();
  void commit_append(bool lock_held);
  bool replacing() const { return mode_ == FileMode::replace || mode_ == FileMode::replace_unflushed; }

  int fd_;
  FileMode mode_;
  bool created_ = false;
  std::string path_;
  Replacement replacement_;
  std::string buffer_;         // bytes not yet written
  bool write_failed_ = false;  // some bytes never reached the file
};

}  // namespace torva
