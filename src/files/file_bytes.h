// Whole files read at once: as a string, or held as bytes (copied or
// mapped) for as long as they are looked at; and the refusal of whatever
// stands in a file's place that is no plain file.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "files/disk.h"
#include "files/file_stamp.h"

namespace torva {

// A whole file's bytes, or nothing when there is no such file. Other
// failures raise their error number (75 for a directory), naming `name`;
// a FIFO, a socket or a disk's device raises NotPlainFile (below).
std::optional<std::string> read_whole_file(const std::string& path, std::string_view name);

// A whole file's bytes held for as long as they are looked at: a short file
// copied, a long one mapped, so that a file of megabytes read again at each
// step costs neither a copy nor fresh memory. (A mapped file cut short by
// another program raises SIGBUS, which the signal handlers report.)
class FileBytes {
 public:
  FileBytes() = default;
  FileBytes(FileBytes&& other) noexcept;
  FileBytes& operator=(FileBytes&& other) noexcept;
  ~FileBytes();
  std::string_view view() const { return mapped_ ? std::string_view(mapped_, size_) : std::string_view(copy_); }
  operator std::string_view() const { return view(); }
  // The file as it was when read.
  const FileStamp& stamp() const { return stamp_; }

 private:
  friend std::optional<FileBytes> read_file_bytes(const std::string& path, std::string_view name, bool plain_only);
  std::string copy_;
  const char* mapped_ = nullptr;
  size_t size_ = 0;
  FileStamp stamp_;
};
// Raised (as error 75) by a read that takes plain files only, for a folder,
// FIFO or device in the file's place: read, a FIFO would wait for a writer.
class NotPlainFile : public TorvaError {
 public:
  NotPlainFile(std::string_view name, unsigned mode) : TorvaError(kAccessError, std::string(name)), mode_(mode) {}
  // "a folder", "a FIFO", "a device", ...
  std::string_view kind() const;
  // A character device, such as /dev/null: what a file the door only
  // writes to may be, to do without it.
  bool character_device() const;

 private:
  unsigned mode_;
};
// Opens `path` as open(2) does with `flags`, without ever waiting on another
// program: a FIFO opens at once (for writing only while another program
// reads it; ENXIO otherwise, as for a socket) and stays non-blocking, so
// that no read or write waits on it either; any other file is blocking as
// usual. -1 with errno set on failure.
int open_without_waiting(const std::string& path, int flags, mode_t mode = 0);
// Raises the error of an open of `path` that failed with the errno value
// `error`, naming `name`: NotPlainFile for a FIFO or a socket in the file's
// place, the error number of the run-time list otherwise.
[[noreturn]] void raise_open_error(int error, const std::string& path, std::string_view name);
// Opens `path` to be read, as every reader of a file does: -1 when there is
// no such file; `info` then describes the file. A plain file or a
// character device is read; a folder raises 75 (NotPlainFile with
// `plain_only`), and a FIFO, a socket or a disk's device NotPlainFile,
// without waiting for a writer; with `plain_only` a character device too.
int open_to_read(const std::string& path, std::string_view name, struct stat& info, bool plain_only = false);
// Raises NotPlainFile when a FIFO or a socket stands at `path` (followed
// through links), which nothing reads or writes without waiting on another
// program; anything else, a missing file included, is left alone.
void refuse_fifo_or_socket(const std::string& path, std::string_view name);
// As read_whole_file; with `plain_only`, anything but a plain file raises
// NotPlainFile at once.
std::optional<FileBytes> read_file_bytes(const std::string& path, std::string_view name, bool plain_only = false);
// Raises NotPlainFile when `path` is there and is no plain file (a FIFO or
// a device is not waited on), without reading it.
void refuse_unless_plain_file(const std::string& path, std::string_view name);
// A whole file's bytes, or nothing when it cannot be read.
std::optional<std::string> read_bytes(const Disk& disk, std::string_view name);

}  // namespace torva
