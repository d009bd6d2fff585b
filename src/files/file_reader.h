// The reading side of a file handle: bytes read ahead into a buffer, with the
// DOS end mark (a final Ctrl-Z). Long files are read the same way: a window
// mapped on them took as long at a million records (make bench) and three
// times the memory.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace torva {

class FileReader {
 public:
  FileReader(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;

  int fd() const { return fd_; }
  const std::string& path() const { return path_; }

  // The next line without its line end; error 62 when none is left.
  void read_line(std::string& line);
  // The same as a view into the buffer, valid until the next read.
  std::string_view read_line_view();
  bool at_end();
  // Whole lines read ahead, as Files::lines_ahead.
  std::string_view lines_ahead();
  // Consumes n bytes of lines_ahead.
  void skip(size_t n);
  // The file offset of the next byte to read.
  long long offset() const { return base_ + static_cast<long long>(position_); }
  size_t available() const { return filled_ - position_; }

 private:
  const char* next() const { return store_.get() + position_; }
  bool fill(size_t n);
  int peek();

  int fd_;
  std::string path_;
  // Bytes read ahead, [position, filled) not yet consumed; the store is not
  // cleared before reads fill it.
  std::unique_ptr<char[]> store_;
  size_t capacity_ = 0, filled_ = 0;
  size_t position_ = 0;
  long long base_ = 0;        // the file offset of the first byte held
  bool source_done_ = false;  // the descriptor has no more bytes
};

}  // namespace torva
