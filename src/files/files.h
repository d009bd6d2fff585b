// Text files as owned handles (TextFile). A handle closes itself; what it
// wrote is put in place only at commit(), so a handle dropped on the way
// out of a failure rolls back. Over the readers (file_reader.h) and writers
// (file_writer.h). Failures raise the error numbers of the run-time list;
// nothing returns a code.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "files/disk.h"
#include "files/file_mode.h"

namespace torva {

class Files;

// One open file, owned. Opened by Files::open; empty when default-made or
// moved from. Every operation on an empty handle, or one of the wrong side
// (a write on a reader), raises error 52.
class TextFile {
 public:
  TextFile() noexcept;
  TextFile(TextFile&& other) noexcept;
  TextFile& operator=(TextFile&& other) noexcept;
  // Rolls back: a replacement not committed is dropped, so the old file
  // stays as it was; a lock goes.
  ~TextFile();

  bool is_open() const { return state_ != nullptr; }
  std::string read_line();
  // The same into `line`, whose storage is reused: for scans of long files.
  void read_line(std::string& line);
  // The same as a view into the buffer, valid until the file is next read
  // or closed: for scans that only look at most lines.
  std::string_view read_line_view();
  // The whole lines read ahead, as a view valid until the file is next read
  // or closed; empty at the end of the file. Reads on until it holds a
  // line. A line whose end is not known yet (a CR as the last byte read may
  // have its LF still to come) waits for the next call; the final Ctrl-Z of
  // a file is left out. Nothing is consumed: see skip_read. For scans of
  // long files, which split the view with take_line.
  std::string_view lines_ahead();
  // Consumes the first n bytes of lines_ahead, which end at a line end.
  void skip_read(size_t n);
  // Where in its file the next byte to read stands.
  long long read_offset();
  bool at_end();
  // Appends `length` bytes of the file read on `from`, from `offset` on,
  // after what is written so far, without passing them through the program
  // where the system can copy them.
  void copy_bytes(TextFile& from, long long offset, long long length);
  void write_line(std::string_view text);
  void print_text(std::string_view text);
  // Takes an exclusive lock on the file, waiting for it; the lock goes when
  // the handle closes. Error 75 when the file cannot be locked. An append to
  // the same file through another handle is then made under this lock.
  void lock();
  // Writes out what is held back and puts a replacement's bytes on the
  // disk, so that commit() has only the rename left: for files put in
  // place together, where a failure while writing is to leave every one of
  // them as it was. A failure drops what was written and empties the
  // handle, as a failed commit does.
  void prepare_commit();
  // Puts what was written in place (a replacement renamed over its file,
  // an append made) and closes; a reader just closes. Errors as the write
  // met them; the handle is empty afterwards either way.
  void commit();
  // Closes without committing, as the destructor does.
  void close() noexcept;
  // The descriptor behind the handle; -1 for the console or an empty one.
  int descriptor() const;
  // The path on this system of the file.
  const std::string& path() const;
  // Whether this is a reader (false for an empty handle).
  bool reading() const;

  struct State;

 private:
  friend class Files;
  State& state();
  std::unique_ptr<State> state_;
};

// Where a file opened as "cons:" writes: the console's device, which takes
// colour sequences. Given by the platform, since the console is no file.
using ConsoleDevice = std::function<void(std::string_view bytes)>;

class Files {
 public:
  Files(Disk& disk, ConsoleDevice console);
  Files(const Files&) = delete;
  Files& operator=(const Files&) = delete;

  // Opens `name` ("cons:" for the console, when writing) as a handle.
  TextFile open(std::string_view name, FileMode mode);

  void delete_file(std::string_view name);

 private:
  friend class TextFile;
  // Whether a handle other than the one on `fd` holds this file's lock.
  bool lock_held_elsewhere(int fd) const;
  std::vector<int> locked_;  // descriptors whose handles hold their file's lock
  Disk& disk_;
  ConsoleDevice console_;
};

}  // namespace torva
