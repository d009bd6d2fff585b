// Text files on numbered slots 1 to 10, as the modes address them: the slot
// table over the readers (file_reader.h) and writers (file_writer.h).
// Failures raise the error numbers of the run-time list; nothing returns a code.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "frame/console.h"
#include "frame/disk.h"
#include "frame/file_mode.h"

namespace torva {

class FileReader;

class Files {
 public:
  Files(Disk& disk, Console& console);
  ~Files();
  Files(const Files&) = delete;
  Files& operator=(const Files&) = delete;

  void open_text(std::string_view name, int slot, FileMode mode);
  std::string read_line(int slot);
  // The same into `line`, whose storage is reused: for scans of long files.
  void read_line(int slot, std::string& line);
  // The same as a view into the slot's buffer, valid until the slot is next
  // read or closed: for scans that only look at most lines.
  std::string_view read_line_view(int slot);
  // The whole lines read ahead on the slot, as a view valid until the slot
  // is next read or closed; empty at the end of the file. Reads on until it
  // holds a line. A line whose end is not known yet (a CR as the last byte
  // read may have its LF still to come) waits for the next call; the final
  // Ctrl-Z of a file is left out. Nothing is consumed: see skip_read.
  // For scans of long files, which split the view with take_line.
  std::string_view lines_ahead(int slot);
  // Consumes the first n bytes of lines_ahead, which end at a line end.
  void skip_read(int slot, size_t n);
  // Where in its file the next byte to read on the slot stands.
  long long read_offset(int slot);
  // Appends `length` bytes of the file read on `from`, from `offset` on, to
  // the file written on `to` (after what is written so far), without
  // passing them through the program where the system can copy them.
  void copy_bytes(int from, long long offset, long long length, int to);
  void write_line(int slot, std::string_view text);
  void print_text(int slot, std::string_view text);
  void print_line(int slot, std::string_view text = {});
  bool at_end(int slot);
  // Closes and frees the slot; a free slot is left alone. A replace slot is
  // committed here.
  void close_file(int slot);
  // Closes every slot after a failure or at the end of the program: files
  // written or appended are flushed, replacements not yet committed are
  // dropped so that the old file stays as it was.
  void close_all() noexcept;
  void delete_file(std::string_view name);
  bool is_open(int slot) const;
  // Takes an exclusive lock on the file open on `slot`, waiting for it; the
  // lock goes when the slot is closed. Error 75 when the file cannot be
  // locked. An append to the same file on another slot is then made under
  // this lock.
  void lock(int slot);
  // The descriptor behind a slot; -1 for the console or a free slot.
  int descriptor(int slot) const;
  // The path on this system of the file on a slot.
  const std::string& path(int slot) const;

  struct OpenFile;

 private:
  OpenFile& slot_file(int slot);
  FileReader& reader(int slot);  // error 52 unless the slot is open for reading
  bool lock_held_elsewhere(int slot) const;
  // Each starts empty. (No "{}": clang would then need OpenFile complete here.)
  std::array<std::unique_ptr<OpenFile>, 11> slots_;
  Disk& disk_;
  Console& console_;
};

}  // namespace torva
