// Whole files read at once: as a string, or held as bytes (copied or
// mapped) for as long as they are looked at; and the refusal of whatever
// stands in a file's place that is no plain file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "files/disk.h"
#include "files/file_stamp.h"

namespace torva {

// A whole file's bytes, or nothing when there is no such file. Other
// failures raise their error number (75 for a directory), naming `name`.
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
// As read_whole_file; with `plain_only`, anything but a plain file raises
// NotPlainFile at once.
std::optional<FileBytes> read_file_bytes(const std::string& path, std::string_view name, bool plain_only = false);
// Raises NotPlainFile when `path` is there and is no plain file (a FIFO or
// a device is not waited on), without reading it.
void refuse_unless_plain_file(const std::string& path, std::string_view name);
// A whole file's bytes, or nothing when it cannot be read.
std::optional<std::string> read_bytes(const Disk& disk, std::string_view name);

}  // namespace torva
