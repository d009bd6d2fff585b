// The face when standard output is no terminal: a plain stream of what is
// printed, one "\n" per printed line, in UTF-8, for a host that logs the
// door's output and for tests. Clearing, cursor moves and colours write
// nothing; nothing wraps.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "console/face.h"

namespace torva {

class TranscriptFace : public Face {
 public:
  using Writer = std::function<void(std::string_view)>;
  // `write` receives the stream in pieces; its failures are not reported.
  // `on_terminal`: the stream goes to a terminal, read by a person.
  TranscriptFace(Writer write, std::unique_ptr<KeySource> keys, bool on_terminal = false);
  ~TranscriptFace() override;
  TranscriptFace(const TranscriptFace&) = delete;
  TranscriptFace& operator=(const TranscriptFace&) = delete;

  void printed(std::string_view cp437) override;
  void line_ended() override;
  void printed_line(std::string_view cp437) override;
  void printed_lines(std::string_view lines, std::string_view head, std::optional<std::string_view> before) override;
  void flush(const Screen&) override { write_out(); }
  bool shows_screen() const override { return false; }
  bool on_terminal() const override { return on_terminal_; }
  void child_starting(const Screen&) override;
  void child_ended() override;
  KeyPoll poll_key() override;
  void finish(const Screen&) override;

  // The stream is written out when this much is waiting.
  static constexpr size_t kBufferLimit = 64 * 1024;

 private:
  void write_out();
  // Puts the line at `p` at `out`, made UTF-8, and moves `p` past its end;
  // where the buffer has no room left, what waits is written out first.
  // Where the line's text ends.
  char* put_line(char* out, const char*& p, const char* stop);
  // Room for n more bytes at the end of what waits, written out first when full.
  char* room(size_t n) { return used_ + n <= capacity_ ? buffer_.get() + used_ : make_room(n); }
  char* make_room(size_t n);

  Writer write_;
  std::unique_ptr<KeySource> keys_;
  // Its first used_ bytes wait to be written; not cleared, so that only the
  // pages written to are ever touched.
  std::unique_ptr<char[]> buffer_;
  size_t capacity_ = 0, used_ = 0;
  bool on_terminal_ = false;
};

// Writes everything to `fd`, giving up when a write fails; the first
// failure's errno goes into `*failure` when it is given, and nothing more is
// written after it.
TranscriptFace::Writer descriptor_writer(int fd, int* failure = nullptr);

}  // namespace torva
