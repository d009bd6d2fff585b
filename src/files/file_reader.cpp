#include "files/file_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/error.h"
#include "base/line_split.h"
#include "files/disk.h"
#include "files/system_calls.h"

namespace torva {

namespace {
constexpr size_t kReadChunk = 64 * 1024;
constexpr char kCtrlZ = 26;
}  // namespace

// Makes at least n bytes available unless the file ends first.
bool FileReader::fill(size_t n) {
  while (available() < n && !source_done_) {
    if (position_ > 0) {
      std::memmove(store_.get(), next(), available());
      filled_ -= position_;
      base_ += static_cast<long long>(position_);
      position_ = 0;
    }
    if (capacity_ - filled_ < kReadChunk) {
      size_t grown = std::max(capacity_ * 2, filled_ + kReadChunk);
      std::unique_ptr<char[]> bigger(new char[grown]);
      if (filled_) std::memcpy(bigger.get(), store_.get(), filled_);
      store_ = std::move(bigger);
      capacity_ = grown;
    }
    ssize_t got;
    do {
      got = sys::read(fd_, store_.get() + filled_, capacity_ - filled_);
    } while (got < 0 && errno == EINTR);
    if (got < 0) raise_error(Disk::error_for(errno, path_), path_);
    filled_ += static_cast<size_t>(got);
    if (got == 0) source_done_ = true;
  }
  return available() >= n;
}

// The next byte, or -1 at the end. A Ctrl-Z as the very last byte of the
// file is the end of the file: DOS editors and COPY leave one there.
int FileReader::peek() {
  if (position_ >= filled_ && !fill(1)) return -1;
  char c = *next();
  if (c == kCtrlZ && position_ + 1 >= filled_ && !fill(2)) return -1;
  return static_cast<unsigned char>(c);
}

bool FileReader::at_end() {
  if (available() > 1) return false;  // a Ctrl-Z ends the file only as its last byte
  return peek() < 0;
}

std::string_view FileReader::lines_ahead() {
  size_t scanned = 0;  // bytes already known to hold no whole line
  for (;;) {
    const char* begin = next();
    size_t held = available();
    if (source_done_) {
      if (held > 0 && begin[held - 1] == kCtrlZ) --held;
      return {begin, held};
    }
    const char* stop = begin + held;
    // A CR as the last byte read so far may have its LF still to come.
    const char* known = held > scanned && stop[-1] == '\r' ? stop - 1 : stop;
    const char* end = after_last_line_end(begin + scanned, known);
    if (end != begin + scanned) return {begin, static_cast<size_t>(end - begin)};
    scanned = static_cast<size_t>(known - begin);
    // The line runs past what has been read: read on, keeping it whole.
    fill(held + 1);
  }
}

void FileReader::skip(size_t n) {
  if (n > available()) raise_error(kBadSlot);
  position_ += n;
}

void FileReader::read_line(std::string& line) { line.assign(read_line_view()); }

std::string_view FileReader::read_line_view() {
  std::string_view ahead = lines_ahead();
  if (ahead.empty()) raise_error(kInputPastEnd, path_);
  const size_t before = ahead.size();
  SplitLine line = take_line(ahead);
  skip(before - ahead.size());
  return line.text;
}

}  // namespace torva
