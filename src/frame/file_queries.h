// Questions about files that the door run asks beside the file services:
// whether a locked file is still the one its name names, and comparisons
// of whole files.
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/disk.h"
#include "frame/error.h"
#include "frame/files.h"

namespace torva {

// Whether the open file is still the one its name names (it may have been
// replaced by another run while we waited for the lock).
bool still_named(const TextFile& file);
// The last byte of the open file, or -1 for an empty file.
int last_byte(const TextFile& file);
// Whether the named file's last line has no line end, so that a line
// appended to it would run on from that line. False for a missing or
// empty file.
bool ends_inside_line(const Disk& disk, std::string_view name);
// What ends such a line in TRV.LOG before a line is appended: a Ctrl-Z
// (never in a line the door writes, since a name holding one is not
// tracked) and CR LF. Ended by CR LF alone, a check line a power cut had
// cut inside its name read as a whole check of another caller ("BOB" for
// "BOB SMITH"); the mark tells the readers it is a cut line.
inline constexpr std::string_view kCutLineEnd = "\x1a\r\n";
// Opens TRV.LOG for appending, its last line ended first with kCutLineEnd
// when it was left without its end: the door's check lines and the trap's
// error entries each start a line of their own.
TextFile open_log_to_append(Files& files, const Disk& disk);

// What identifies one state of a file: replacing it changes the inode,
// appending changes the size and the time.
struct FileStamp {
  unsigned long long device = 0, inode = 0;
  long long size = -1, modified_ns = 0;
  bool operator==(const FileStamp&) const = default;
};
// The stamp of the open file.
FileStamp stamp_of(const TextFile& file);
// The stamp with the file's change time as well, which a change of the
// bytes moves even when the modification time is put back after it
// (cp -p, touch -r). A link or a chmod moves it too.
struct ChangeStamp {
  FileStamp stamp;
  long long changed_ns = 0;
  bool operator==(const ChangeStamp&) const = default;
};
ChangeStamp change_stamp_of(const TextFile& file);
// The stamp in a file's status.
FileStamp stamp_from(const struct stat& info);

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

 private:
  unsigned mode_;
};
// As read_whole_file; with `plain_only`, anything but a plain file raises
// NotPlainFile at once.
std::optional<FileBytes> read_file_bytes(const std::string& path, std::string_view name, bool plain_only = false);
// Raises NotPlainFile when `path` is there and is no plain file (a FIFO or
// a device is not waited on), without reading it.
void refuse_unless_plain_file(const std::string& path, std::string_view name);
// Whether two paths of this system are one file.
bool same_file_at(const std::string& a, const std::string& b);

// The names in `directory` as DIR lists them into a file `own` that stands
// there: upper case, sorted, and `own` among them, since DOS creates the file
// a listing is redirected to before it lists.
std::vector<std::string> names_listed_with(const Disk& disk, std::string_view directory, std::string_view own);

// Whether two names name one file on disk.
bool same_file(const Disk& disk, std::string_view a, std::string_view b);
// A whole file's bytes, or nothing when it cannot be read.
std::optional<std::string> read_bytes(const Disk& disk, std::string_view name);

}  // namespace torva
