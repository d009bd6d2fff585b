// The reading side of a file slot: bytes read ahead into a buffer, or a
// window mapped on a long file, with the DOS end mark (a final Ctrl-Z).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace torva {

class FileReader {
 public:
  FileReader(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~FileReader();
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
  const char* bytes() const { return view_ ? view_ : store_.get(); }
  const char* next() const { return bytes() + position_; }
  bool map_window(size_t n);
  bool long_file();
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
  // A window [base, base + filled) mapped on a long file, in place of the store.
  char* view_ = nullptr;
  long long file_size_ = 0;  // the mapped file's size when it was opened
};

}  // namespace torva
