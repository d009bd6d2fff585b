#include "frame/files.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "frame/byte_scan.h"
#include "frame/line_split.h"
#include "frame/error.h"
#include "frame/numbers.h"
#include "frame/replace.h"
#include "frame/system_calls.h"

namespace torva {

namespace {
constexpr size_t kReadChunk = 64 * 1024;
// Writes are held back until close, up to this much, so that a log entry or
// a record reaches the disk in one write and never interleaves with another run's.
constexpr size_t kWriteHoldBack = 256 * 1024;
constexpr char kCtrlZ = 26;
// Long files are read through a window mapped on them rather than copied
// into a buffer: a door run reads the whole user file once or twice.
constexpr long long kMapAtLeast = 256 * 1024;
constexpr size_t kViewSize = 4 * 1024 * 1024;

bool is_console_name(std::string_view name) {
  return name.size() == 5 && (name[0] | 0x20) == 'c' && (name[1] | 0x20) == 'o' &&
         (name[2] | 0x20) == 'n' && (name[3] | 0x20) == 's' && name[4] == ':';
}
}  // namespace

struct Files::OpenFile {
  FileMode mode = FileMode::read;
  bool console = false;
  int fd = -1;
  std::string path;         // the file as named
  std::string temp_path;    // replace: the file being written beside it
  std::string buffer;       // write: bytes not yet written
  // read: bytes read ahead, [position, filled) not yet consumed; the store
  // is not cleared before reads fill it.
  std::unique_ptr<char[]> store;
  size_t capacity = 0, filled = 0;
  size_t position = 0;
  long long base = 0;        // read: the file offset of store[0]
  bool source_done = false; // read: the descriptor has no more bytes
  bool write_failed = false; // some bytes never reached the file

  static void copy_range(OpenFile& source, off_t at, long long length, OpenFile& target);

  size_t available() const { return filled - position; }
  // read: a window [base, base + filled) mapped on a long file, in place of the store
  char* view = nullptr;
  long long file_size = 0;  // the mapped file's size when it was opened

  OpenFile() = default;
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile() {
    if (view) munmap(view, filled);
  }

  const char* bytes() const { return view ? view : store.get(); }
  const char* next() const { return bytes() + position; }

  // Maps the window that holds the next n bytes, or the rest of the file;
  // false when the system cannot. (A file cut short by another program while
  // it is mapped raises SIGBUS, which the signal handlers report.)
  bool map_window(size_t n) {
    const long long from = base + static_cast<long long>(position);
    const long long start = from & ~static_cast<long long>(sysconf(_SC_PAGESIZE) - 1);
    const size_t wanted = std::max(kViewSize, 2 * (n + static_cast<size_t>(from - start)));
    const long long length = std::min(file_size - start, static_cast<long long>(wanted));
    void* mapped = sys::map_read(static_cast<size_t>(length), fd, start);
    if (mapped == MAP_FAILED) return false;
    if (view) munmap(view, filled);
    view = static_cast<char*>(mapped);
    base = start;
    position = static_cast<size_t>(from - start);
    filled = static_cast<size_t>(length);
    source_done = start + length == file_size;
    return true;
  }
  bool long_file() {
    struct stat info{};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < kMapAtLeast) return false;
    file_size = info.st_size;
    return true;
  }

  // Makes at least n bytes available unless the file ends first.
  bool fill(size_t n) {
    if (view) {
      if (available() < n && !source_done && !map_window(n)) raise_error(Disk::error_for(errno, path), path);
      return available() >= n;
    }
    // A file the system will not map is read as a short one.
    if (filled == 0 && base == 0 && !source_done && long_file() && map_window(n)) return available() >= n;
    while (available() < n && !source_done) {
      if (position > 0) {
        std::memmove(store.get(), next(), available());
        filled -= position;
        base += static_cast<long long>(position);
        position = 0;
      }
      if (capacity - filled < kReadChunk) {
        size_t grown = std::max(capacity * 2, filled + kReadChunk);
        std::unique_ptr<char[]> bigger(new char[grown]);
        if (filled) std::memcpy(bigger.get(), store.get(), filled);
        store = std::move(bigger);
        capacity = grown;
      }
      ssize_t got;
      do {
        got = sys::read(fd, store.get() + filled, capacity - filled);
      } while (got < 0 && errno == EINTR);
      if (got < 0) raise_error(Disk::error_for(errno, path), path);
      filled += static_cast<size_t>(got);
      if (got == 0) source_done = true;
    }
    return available() >= n;
  }

  // The next byte, or -1 at the end. A Ctrl-Z as the very last byte of the
  // file is the end of the file: DOS editors and COPY leave one there.
  int peek() {
    if (position >= filled && !fill(1)) return -1;
    char c = bytes()[position];
    if (c == kCtrlZ && position + 1 >= filled && !fill(2)) return -1;
    return static_cast<unsigned char>(c);
  }
  int get() {
    int c = peek();
    if (c >= 0) ++position;
    return c;
  }

  void write_out(std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t put = sys::write(fd, bytes.data() + done, bytes.size() - done);
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) raise_error(Disk::error_for(errno, path), path);
      if (put == 0) raise_error(kDiskFull, path);
      done += static_cast<size_t>(put);
    }
  }
  void flush() {
    if (buffer.empty()) return;
    // Cleared even when the write fails, so a failure is reported once; the
    // storage stays for the next bytes.
    std::string_view pending = buffer;
    try {
      write_out(pending);
    } catch (...) {
      buffer.clear();
      write_failed = true;
      throw;
    }
    buffer.clear();
  }
};

Files::Files(Disk& disk, Console& console) : disk_(disk), console_(console) {}

Files::~Files() { close_all(); }

Files::OpenFile& Files::slot_file(int slot) {
  if (slot < 1 || slot > 10 || !slots_[static_cast<size_t>(slot)]) raise_error(kBadSlot);
  return *slots_[static_cast<size_t>(slot)];
}

bool Files::is_open(int slot) const {
  return slot >= 1 && slot <= 10 && slots_[static_cast<size_t>(slot)] != nullptr;
}

int Files::descriptor(int slot) const { return is_open(slot) ? slots_[static_cast<size_t>(slot)]->fd : -1; }

const std::string& Files::path(int slot) const {
  static const std::string none;
  return is_open(slot) ? slots_[static_cast<size_t>(slot)]->path : none;
}

void Files::open_text(std::string_view name, int slot, FileMode mode) {
  if (slot < 1 || slot > 10) raise_error(kBadSlot);
  if (slots_[static_cast<size_t>(slot)]) raise_error(kSlotInUse);
  auto file = std::make_unique<OpenFile>();
  file->mode = mode;
  if (is_console_name(name) && mode != FileMode::read) {
    file->console = true;
    slots_[static_cast<size_t>(slot)] = std::move(file);
    return;
  }
  file->path = disk_.resolve(name);
  const char* path = file->path.c_str();
  struct stat info{};
  switch (mode) {
    case FileMode::read:
      file->fd = sys::open(path, O_RDONLY | O_CLOEXEC);
      if (file->fd >= 0 && fstat(file->fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        sys::close(file->fd);
        raise_error(kAccessError, std::string(name));
      }
      break;
    case FileMode::write:
      file->fd = sys::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
      break;
    case FileMode::append:
      file->fd = sys::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
      break;
    case FileMode::replace:
      file->fd = open_replacement(file->path, file->temp_path);
      break;
  }
  if (file->fd < 0) raise_error(Disk::error_for(errno, file->path), std::string(name));
  slots_[static_cast<size_t>(slot)] = std::move(file);
}

std::string Files::read_line(int slot) {
  std::string line;
  read_line(slot, line);
  return line;
}

std::string_view Files::lines_ahead(int slot) {
  OpenFile& f = slot_file(slot);
  if (f.mode != FileMode::read) raise_error(kBadSlot);
  size_t scanned = 0;  // bytes already known to hold no whole line
  for (;;) {
    const char* begin = f.next();
    size_t available = f.available();
    if (f.source_done) {
      if (available > 0 && begin[available - 1] == kCtrlZ) --available;
      return {begin, available};
    }
    const char* stop = begin + available;
    // A CR as the last byte read so far may have its LF still to come.
    const char* known = available > scanned && stop[-1] == '\r' ? stop - 1 : stop;
    const char* end = after_last_line_end(begin + scanned, known);
    if (end != begin + scanned) return {begin, static_cast<size_t>(end - begin)};
    scanned = static_cast<size_t>(known - begin);
    // The line runs past what has been read: read on, keeping it whole.
    f.fill(available + 1);
  }
}

void Files::skip_read(int slot, size_t n) {
  OpenFile& f = slot_file(slot);
  if (f.mode != FileMode::read || n > f.available()) raise_error(kBadSlot);
  f.position += n;
}

std::string_view Files::read_line_view(int slot) {
  std::string_view ahead = lines_ahead(slot);
  if (ahead.empty()) raise_error(kInputPastEnd, path(slot));
  const size_t before = ahead.size();
  SplitLine line = take_line(ahead);
  skip_read(slot, before - ahead.size());
  return line.text;
}

long long Files::read_offset(int slot) {
  OpenFile& f = slot_file(slot);
  return f.base + static_cast<long long>(f.position);
}

void Files::copy_bytes(int from, long long offset, long long length, int to) {
  OpenFile& source = slot_file(from);
  OpenFile& target = slot_file(to);
  if (source.mode != FileMode::read || target.mode == FileMode::read || target.console) raise_error(kBadSlot);
  target.flush();
  try {
    OpenFile::copy_range(source, static_cast<off_t>(offset), length, target);
  } catch (...) {
    target.write_failed = true;
    throw;
  }
}

void Files::OpenFile::copy_range(OpenFile& source, off_t at, long long length, OpenFile& target) {
  while (length > 0) {
    // The system copies between the files itself where it can, as cp does.
    ssize_t done = sys::copy_file_range(source.fd, &at, target.fd, static_cast<size_t>(length));
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) break;
    length -= done;
  }
  char chunk[64 * 1024];
  while (length > 0) {
    ssize_t got = sys::pread(source.fd, chunk, static_cast<size_t>(std::min<long long>(length, sizeof chunk)), at);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) raise_error(Disk::error_for(errno, source.path), source.path);
    if (got == 0) raise_error(kInputPastEnd, source.path);
    target.write_out(std::string_view(chunk, static_cast<size_t>(got)));
    at += got;
    length -= got;
  }
}

void Files::read_line(int slot, std::string& line) {
  OpenFile& f = slot_file(slot);
  if (f.mode != FileMode::read) raise_error(kBadSlot);
  if (f.peek() < 0) raise_error(kInputPastEnd, f.path);
  line.clear();
  for (;;) {
    // Scan the buffered bytes for the line end in one go.
    if (f.position >= f.filled && !f.fill(1)) break;
    const char* begin = f.next();
    size_t available = f.available();
    // A CR is looked for only before the first LF, so that a file of LF
    // lines is not scanned to the end of the buffer for every line.
    const char* lf = static_cast<const char*>(std::memchr(begin, '\n', available));
    const char* cr = static_cast<const char*>(
        std::memchr(begin, '\r', lf ? static_cast<size_t>(lf - begin) : available));
    const char* end = cr ? cr : lf;
    if (!end) {
      line.append(begin, available);
      f.position += available;
      continue;
    }
    line.append(begin, static_cast<size_t>(end - begin));
    f.position += static_cast<size_t>(end - begin) + 1;
    // CR LF ends a line, and so does a lone CR. A LF that follows no CR ends
    // a line too: files edited on this system have LF alone.
    if (*end == '\r' && f.peek() == '\n') f.get();
    return;
  }
  // A last line without a line end; drop the final Ctrl-Z that ended the file.
  if (!line.empty() && line.back() == kCtrlZ) line.pop_back();
}

std::int32_t Files::read_number(int slot) {
  OpenFile& f = slot_file(slot);
  if (f.mode != FileMode::read) raise_error(kBadSlot);
  int c = f.peek();
  while (c == ' ' || c == '\r' || c == '\n') {
    f.get();
    c = f.peek();
  }
  if (c < 0) raise_error(kInputPastEnd, f.path);
  std::string item;
  while (c >= 0 && c != ' ' && c != ',' && c != '\r' && c != '\n') {
    item += static_cast<char>(f.get());
    c = f.peek();
  }
  while (c == ' ') {
    f.get();
    c = f.peek();
  }
  if (c == ',') {
    f.get();
  } else if (c == '\r') {
    f.get();
    if (f.peek() == '\n') f.get();
  } else if (c == '\n') {
    f.get();
  }
  return to_int32(number_value(item));
}

void Files::print_text(int slot, std::string_view text) {
  OpenFile& f = slot_file(slot);
  if (f.mode == FileMode::read) raise_error(kBadSlot);
  if (f.console) {
    console_.write_device(text);
    return;
  }
  f.buffer.append(text);
  if (f.buffer.size() >= kWriteHoldBack && f.mode != FileMode::append) f.flush();
}

void Files::print_text(int slot, std::int32_t number) { print_text(slot, printed_number(number)); }

void Files::write_line(int slot, std::string_view text) {
  OpenFile& f = slot_file(slot);
  if (f.console || f.mode == FileMode::read) {
    print_text(slot, text);
    print_text(slot, "\r\n");
    return;
  }
  f.buffer.append(text);
  f.buffer.append("\r\n", 2);
  if (f.buffer.size() >= kWriteHoldBack && f.mode != FileMode::append) f.flush();
}

void Files::print_line(int slot, std::string_view text) { write_line(slot, text); }
void Files::print_line(int slot, std::int32_t number) { write_line(slot, printed_number(number)); }

bool Files::at_end(int slot) {
  OpenFile& f = slot_file(slot);
  if (f.mode != FileMode::read) raise_error(kBadSlot);
  if (f.available() > 1) return false;  // a Ctrl-Z ends the file only as its last byte
  return f.peek() < 0;
}

void Files::close_file(int slot) {
  if (!is_open(slot)) return;
  std::unique_ptr<OpenFile> f = std::move(slots_[static_cast<size_t>(slot)]);
  if (f->console) return;
  try {
    if (f->mode != FileMode::read) f->flush();
  } catch (...) {
    if (f->mode == FileMode::replace) discard_replacement(f->fd, f->temp_path);
    else sys::close(f->fd);
    throw;
  }
  if (f->mode == FileMode::replace) {
    // A replacement that lost bytes on the way is never put in place.
    if (f->write_failed) {
      discard_replacement(f->fd, f->temp_path);
      raise_error(kDeviceError, f->path);
    }
    int error = commit_replacement(f->fd, f->temp_path, f->path);
    if (error) raise_error(Disk::error_for(error, f->path), f->path);
    return;
  }
  if (sys::close(f->fd) != 0 && f->mode != FileMode::read) {
    raise_error(Disk::error_for(errno, f->path), f->path);
  }
}

void Files::close_all() noexcept {
  for (int slot = 1; slot <= 10; ++slot) {
    if (!is_open(slot)) continue;
    std::unique_ptr<OpenFile> f = std::move(slots_[static_cast<size_t>(slot)]);
    if (f->console) continue;
    if (f->mode == FileMode::replace) {
      discard_replacement(f->fd, f->temp_path);
      continue;
    }
    if (f->mode != FileMode::read) {
      try {
        f->flush();
      } catch (...) {
      }
    }
    sys::close(f->fd);
  }
}

void Files::delete_file(std::string_view name) {
  std::string path = disk_.resolve(name);
  struct stat info{};
  if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) raise_error(kAccessError, std::string(name));
  if (sys::unlink(path.c_str()) != 0) raise_error(Disk::error_for(errno, path), std::string(name));
}

}  // namespace torva
