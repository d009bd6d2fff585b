/*
 * Opens names as handles and passes each call on a handle to the reader or writer behind it; a
 * state with neither is the console. A call for the wrong side raises kBadSlot before any byte
 * moves. A handle ends by commit, which puts its writes in place, or by close, which the
 * destructor runs too and which has the writer abandon them. Open handles point back to their
 * Files for the console and the list of locked descriptors, so the Files must outlive them.
 */
#include "files/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <optional>

#include "base/error.h"
#include "files/file_bytes.h"
#include "files/file_reader.h"
#include "files/file_writer.h"
#include "files/replace.h"
#include "files/system_calls.h"
#include "files/write_access.h"

namespace torva {

namespace {
// Setting bit 0x20 lowers an ASCII letter ('C' 0x43 becomes 'c' 0x63), so "CONS:" matches too. The
// size is tested first to keep the indexes in range.
bool is_console_name(std::string_view name) {
  return name.size() == 5 && (name[0] | 0x20) == 'c' && (name[1] | 0x20) == 'o' && (name[2] | 0x20) == 'n' &&
         (name[3] | 0x20) == 's' && name[4] == ':';
}
}  // namespace

// A handle holds the console, a reader or a writer.
struct TextFile::State {
  Files* files = nullptr;
  FileMode mode = FileMode::read;
  std::optional<FileReader> reader;
  std::optional<FileWriter> writer;
  bool locked = false;  // this program holds the file's lock through this handle
  bool console() const { return !reader && !writer; }
  int fd() const { return reader ? reader->fd() : writer ? writer->fd() : -1; }
  FileReader& read() {
    if (!reader) raise_error(kBadSlot);
    return *reader;
  }
  // Only takes the descriptor off the shared list; the system's lock goes when the descriptor
  // closes. A number left behind could later belong to another file.
  void unlock() {
    if (!locked) return;
    std::vector<int>& held = files->locked_;
    std::erase(held, fd());
    locked = false;
  }
};

TextFile::TextFile() noexcept = default;

TextFile::TextFile(TextFile&& other) noexcept : state_(std::move(other.state_)) {}

TextFile& TextFile::operator=(TextFile&& other) noexcept {
  if (this != &other) {
    // What this handle held is rolled back before it takes the other's file.
    close();
    state_ = std::move(other.state_);
  }
  return *this;
}

TextFile::~TextFile() { close(); }

TextFile::State& TextFile::state() {
  if (!state_) raise_error(kBadSlot);
  return *state_;
}

std::string TextFile::read_line() {
  std::string line;
  read_line(line);
  return line;
}

void TextFile::read_line(std::string& line) { state().read().read_line(line); }

std::string_view TextFile::read_line_view() { return state().read().read_line_view(); }

std::string_view TextFile::lines_ahead() { return state().read().lines_ahead(); }

void TextFile::skip_read(size_t n) { state().read().skip(n); }

long long TextFile::read_offset() { return state().read().offset(); }

bool TextFile::at_end() { return state().read().at_end(); }

void TextFile::copy_bytes(TextFile& from, long long offset, long long length) {
  // The copy goes by offset, so the source's own reading position stays where it is.
  FileReader& source = from.state().read();
  State& target = state();
  if (!target.writer) raise_error(kBadSlot);
  target.writer->copy_from(source.fd(), source.path(), offset, length);
}

void TextFile::print_text(std::string_view text) {
  State& f = state();
  if (f.reader) raise_error(kBadSlot);
  if (f.console()) {
    f.files->console_(text);
    return;
  }
  f.writer->add(text);
}

void TextFile::write_line(std::string_view text) {
  State& f = state();
  if (f.writer) {
    f.writer->add(text);
    f.writer->add("\r\n");
    return;
  }
  print_text(text);
  print_text("\r\n");
}

void TextFile::lock() {
  State& f = state();
  int fd = f.fd();
  if (fd < 0) raise_error(kBadSlot);
  int locked;
  do {
    locked = sys::flock(fd, LOCK_EX);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) raise_error(kAccessError, path());
  if (!f.locked) f.files->locked_.push_back(fd);
  f.locked = true;
}

void TextFile::prepare_commit() {
  State& f = state();
  if (!f.writer) return;
  try {
    f.writer->prepare_commit();
  } catch (...) {
    // The writer has closed its file already.
    f.unlock();
    // Dropped without close(), which would have the writer abandon a file it has already closed.
    state_.reset();
    throw;
  }
}

void TextFile::commit() {
  if (!state_) return;
  // Moved out first, so the handle is empty even when the writer's commit raises.
  std::unique_ptr<State> f = std::move(state_);
  f->unlock();
  // A flock belongs to one open of the file, not to the process: an append waiting here for a lock
  // held through another handle of this program would wait forever.
  const bool lock_held = f->writer && f->mode == FileMode::append && f->files->lock_held_elsewhere(f->fd());
  if (f->writer) f->writer->commit(lock_held);
  if (f->reader) sys::close(f->reader->fd());
}

void TextFile::close() noexcept {
  if (!state_) return;
  std::unique_ptr<State> f = std::move(state_);
  f->unlock();
  if (f->writer) f->writer->abandon();
  if (f->reader) sys::close(f->reader->fd());
}

int TextFile::descriptor() const { return state_ ? state_->fd() : -1; }

const std::string& TextFile::path() const {
  static const std::string none;
  if (!state_) return none;
  return state_->reader ? state_->reader->path() : state_->writer ? state_->writer->path() : none;
}

bool TextFile::reading() const { return state_ && state_->reader.has_value(); }

Files::Files(Disk& disk, ConsoleDevice console) : disk_(disk), console_(std::move(console)) {}

TextFile Files::open(std::string_view name, FileMode mode) {
  TextFile handle;
  auto file = std::make_unique<TextFile::State>();
  file->files = this;
  file->mode = mode;
  // Reading "cons:" is not special: the name is resolved on the disk like any other.
  if (is_console_name(name) && mode != FileMode::read) {
    handle.state_ = std::move(file);
    return handle;
  }
  std::string path = disk_.resolve(name);
  if (mode == FileMode::read) {
    struct stat info {};
    const int fd = open_to_read(path, name, info);
    if (fd < 0) raise_error(Disk::error_for(ENOENT, path), std::string(name));
    file->reader.emplace(fd, std::move(path));
  } else if (mode == FileMode::replace || mode == FileMode::replace_unflushed) {
    Replacement replacement;
    int error = open_replacement(path, mode == FileMode::replace ? Flush::durable : Flush::none, replacement);
    if (error) raise_open_error(error, path, name);
    file->writer.emplace(std::move(replacement), std::move(path), mode);
  } else {
    // O_APPEND puts each write at the end as it then is, even if another run has made the file
    // longer; O_TRUNC empties the file already at the open.
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (mode == FileMode::append ? O_APPEND : O_TRUNC);
    bool created = false;
    int fd = open_for_writing(path, flags, created);
    if (fd < 0) raise_open_error(errno, path, name);
    file->writer.emplace(fd, std::move(path), mode, created);
  }
  handle.state_ = std::move(file);
  return handle;
}

bool Files::lock_held_elsewhere(int fd) const {
  struct stat mine {};
  if (fstat(fd, &mine) != 0) return false;
  for (int other : locked_) {
    struct stat held {};
    // Two handles on one file have different descriptors, so the file itself is compared: with 5
    // in the list and 7 asking, a match of inode and device means yes.
    if (other != fd && fstat(other, &held) == 0 && held.st_ino == mine.st_ino && held.st_dev == mine.st_dev) {
      return true;
    }
  }
  return false;
}

void Files::delete_file(std::string_view name) {
  std::string path = disk_.resolve(name);
  struct stat info {};
  // A folder is refused here, so that the error is the same whatever unlink would report for one.
  if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) raise_error(kAccessError, std::string(name));
  if (sys::unlink(path.c_str()) != 0) raise_error(Disk::error_for(errno, path), std::string(name));
}

}  // namespace torva
