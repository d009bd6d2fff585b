/*
 * Runs the numbered file slots 1 to 10, each free or holding the console, a reader or a writer.
 * open_text decides which, and later calls reach the slot through slot_file or reader, which raise
 * kBadSlot when it is closed or of the wrong kind. Written text is held in the slot's writer, and
 * close_file commits it. close_all, which the destructor also runs, abandons writers instead, so a
 * replacement takes effect only if close_file was called for it.
 */
#include "frame/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <optional>

#include "frame/error.h"
#include "frame/file_reader.h"
#include "frame/file_writer.h"
#include "frame/replace.h"
#include "frame/system_calls.h"
#include "frame/write_access.h"

namespace torva {

namespace {
// Setting bit 0x20 folds the case, so CONS: and cons: both match. The colon is required: CONS
// alone is taken as a file on disk.
bool is_console_name(std::string_view name) {
  return name.size() == 5 && (name[0] | 0x20) == 'c' && (name[1] | 0x20) == 'o' &&
         (name[2] | 0x20) == 'n' && (name[3] | 0x20) == 's' && name[4] == ':';
}
}  // namespace

// A slot holds the console, a reader or a writer.
struct Files::OpenFile {
  // close_file looks at this to tell an append, which needs the file's lock, from other writing.
  FileMode mode = FileMode::read;
  std::optional<FileReader> reader;
  std::optional<FileWriter> writer;
  bool locked = false;  // this program holds the file's lock through this slot
  // A free slot is a null pointer, so an OpenFile with neither part can only be the console.
  bool console() const { return !reader && !writer; }
};

Files::Files(Disk& disk, Console& console) : disk_(disk), console_(console) {}

Files::~Files() { close_all(); }

Files::OpenFile& Files::slot_file(int slot) {
  if (!is_open(slot)) raise_error(kBadSlot);
  return *slots_[static_cast<size_t>(slot)];
}

FileReader& Files::reader(int slot) {
  OpenFile& f = slot_file(slot);
  if (!f.reader) raise_error(kBadSlot);
  return *f.reader;
}

bool Files::is_open(int slot) const {
  // The range is tested before the array is indexed, so any slot number may be asked about.
  return slot >= 1 && slot <= 10 && slots_[static_cast<size_t>(slot)] != nullptr;
}

int Files::descriptor(int slot) const {
  if (!is_open(slot)) return -1;
  const OpenFile& f = *slots_[static_cast<size_t>(slot)];
  // The console has no descriptor here and gives -1, as a free slot does. Callers can pass that to
  // fstat, which then fails.
  return f.reader ? f.reader->fd() : f.writer ? f.writer->fd() : -1;
}

const std::string& Files::path(int slot) const {
  // Lets a reference be returned even when the slot has no path.
  static const std::string none;
  if (!is_open(slot)) return none;
  const OpenFile& f = *slots_[static_cast<size_t>(slot)];
  return f.reader ? f.reader->path() : f.writer ? f.writer->path() : none;
}

// The slot is filled only once everything has succeeded, so an open that raises leaves it free for
// another try.
void Files::open_text(std::string_view name, int slot, FileMode mode) {
  if (slot < 1 || slot > 10) raise_error(kBadSlot);
  if (slots_[static_cast<size_t>(slot)]) raise_error(kSlotInUse);
  auto file = std::make_unique<OpenFile>();
  file->mode = mode;
  // The console is for output only: opened to read, the same name goes on to the disk like any
  // other.
  if (is_console_name(name) && mode != FileMode::read) {
    slots_[static_cast<size_t>(slot)] = std::move(file);
    return;
  }
  std::string path = disk_.resolve(name);
  if (mode == FileMode::read) {
    int fd = sys::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) raise_error(Disk::error_for(errno, path), std::string(name));
    struct stat info{};
    // The system opens a folder for reading without an error, so it is refused here rather than at
    // the first read.
    if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
      sys::close(fd);
      raise_error(kAccessError, std::string(name));
    }
    file->reader.emplace(fd, std::move(path));
  } else if (mode == FileMode::replace || mode == FileMode::replace_unflushed) {
    Replacement replacement;
    int error = open_replacement(path, mode == FileMode::replace ? Flush::durable : Flush::none, replacement);
    if (error) raise_error(Disk::error_for(error, path), std::string(name));
    file->writer.emplace(std::move(replacement), std::move(path), mode);
  } else {
    // O_APPEND puts each write at the file's current end, even when another run has added to it
    // since the open. The created flag tells the writer to flush the folder too when an append is
    // committed.
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (mode == FileMode::append ? O_APPEND : O_TRUNC);
    bool created = false;
    int fd = open_for_writing(path, flags, created);
    if (fd < 0) raise_error(Disk::error_for(errno, path), std::string(name));
    file->writer.emplace(fd, std::move(path), mode, created);
  }
  slots_[static_cast<size_t>(slot)] = std::move(file);
}

std::string Files::read_line(int slot) {
  std::string line;
  read_line(slot, line);
  return line;
}

void Files::read_line(int slot, std::string& line) { reader(slot).read_line(line); }

std::string_view Files::lines_ahead(int slot) { return reader(slot).lines_ahead(); }

void Files::skip_read(int slot, size_t n) { reader(slot).skip(n); }

std::string_view Files::read_line_view(int slot) { return reader(slot).read_line_view(); }

long long Files::read_offset(int slot) { return reader(slot).offset(); }

void Files::copy_bytes(int from, long long offset, long long length, int to) {
  FileReader& source = reader(from);
  OpenFile& target = slot_file(to);
  if (!target.writer) raise_error(kBadSlot);
  // The offset is passed explicitly and the source's own position does not move, so its read-ahead
  // and read_offset stay as they were. The writer first puts out the text it holds, which keeps
  // the order.
  target.writer->copy_from(source.fd(), source.path(), offset, length);
}

void Files::print_text(int slot, std::string_view text) {
  OpenFile& f = slot_file(slot);
  if (f.reader) raise_error(kBadSlot);
  if (f.console()) {
    console_.write_device(text);
    return;
  }
  f.writer->add(text);
}


void Files::write_line(int slot, std::string_view text) {
  OpenFile& f = slot_file(slot);
  if (f.writer) {
    f.writer->add(text);
    f.writer->add("\r\n");
    return;
  }
  // Only the console or a reader gets here. For a reader the first call raises, so nothing is
  // printed.
  print_text(slot, text);
  print_text(slot, "\r\n");
}

void Files::print_line(int slot, std::string_view text) { write_line(slot, text); }

bool Files::at_end(int slot) { return reader(slot).at_end(); }

void Files::lock(int slot) {
  OpenFile& f = slot_file(slot);
  int fd = descriptor(slot);
  if (fd < 0) raise_error(kBadSlot);
  int locked;
  // Waits as long as another holder keeps the lock, and starts again after a signal. The file may
  // have been replaced under its name meanwhile, which slot_still_named can tell.
  do {
    locked = sys::flock(fd, LOCK_EX);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) raise_error(kAccessError, path(slot));
  f.locked = true;
}

// flock treats two opens of one file as rivals even within one program. If slot 1 holds the lock
// on a log and slot 2 appends to it, closing slot 2 would wait for slot 1 forever, so close_file
// asks here first and commits without locking.
bool Files::lock_held_elsewhere(int slot) const {
  struct stat mine{};
  if (fstat(descriptor(slot), &mine) != 0) return false;
  for (int other = 1; other <= 10; ++other) {
    struct stat held{};
    if (other != slot && is_open(other) && slots_[static_cast<size_t>(other)]->locked &&
        fstat(descriptor(other), &held) == 0 && held.st_ino == mine.st_ino && held.st_dev == mine.st_dev) {
      return true;
    }
  }
  return false;
}

void Files::close_file(int slot) {
  if (!is_open(slot)) return;
  const OpenFile& open = *slots_[static_cast<size_t>(slot)];
  // Asked while the slot is still filled, because the comparison needs its descriptor.
  const bool lock_held = open.writer && open.mode == FileMode::append && lock_held_elsewhere(slot);
  // The slot is emptied before the commit, so a commit that raises still leaves it free and is not
  // tried again by close_all.
  std::unique_ptr<OpenFile> f = std::move(slots_[static_cast<size_t>(slot)]);
  if (f->writer) f->writer->commit(lock_held);
  if (f->reader) sys::close(f->reader->fd());
}

void Files::close_all() noexcept {
  // Readers first: an append waits for the file's lock, which a reader of
  // this program may hold.
  for (bool readers : {true, false}) {
    for (int slot = 1; slot <= 10; ++slot) {
      // The first pass takes slots with a reader, the second those without. Console slots fall in
      // the second and are simply dropped.
      if (!is_open(slot) || slots_[static_cast<size_t>(slot)]->reader.has_value() != readers) continue;
      std::unique_ptr<OpenFile> f = std::move(slots_[static_cast<size_t>(slot)]);
      // Abandoning still writes out held appends and plain writes where it can, and swallows
      // errors, as this function must not throw.
      if (f->writer) f->writer->abandon();
      if (f->reader) sys::close(f->reader->fd());
    }
  }
}

void Files::delete_file(std::string_view name) {
  std::string path = disk_.resolve(name);
  struct stat info{};
  // Gives a folder the same error as opening one does. A failed stat is passed over, since unlink
  // then reports the reason.
  if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) raise_error(kAccessError, std::string(name));
  if (sys::unlink(path.c_str()) != 0) raise_error(Disk::error_for(errno, path), std::string(name));
}

}  // namespace torva
