/*
 * Collects printed CP437 text as UTF-8 in one buffer and hands it to a writer in larger pieces.
 * The print methods empty the buffer once it reaches kBufferLimit; child_starting, finish and the
 * destructor empty it at any size, so that output keeps its order and no tail is lost in memory.
 * Keys come from an optional source; without one, poll_key reports the end.
 */
#include "frame/transcript_face.h"

#include <unistd.h>

#include <cerrno>

#include "frame/cp437.h"
#include "frame/terminal_mode.h"

namespace torva {

TranscriptFace::Writer descriptor_writer(int fd) {
  return [fd](std::string_view bytes) {
    while (!bytes.empty()) {
      ssize_t n = ::write(fd, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      // An error other than EINTR drops the rest of this piece without a report.
      if (n <= 0) return;
      bytes.remove_prefix(static_cast<size_t>(n));
    }
  };
}

TranscriptFace::TranscriptFace(Writer write, std::unique_ptr<KeySource> keys)
    : write_(std::move(write)), keys_(std::move(keys)) {}

// After finish the buffer is empty, so nothing is written twice.
TranscriptFace::~TranscriptFace() { write_out(); }

void TranscriptFace::printed(std::string_view cp437) {
  append_cp437_as_utf8(buffer_, cp437);
  if (buffer_.size() >= kBufferLimit) write_out();
}

void TranscriptFace::printed_line(std::string_view cp437) {
  append_cp437_as_utf8(buffer_, cp437);
  buffer_ += '\n';
  if (buffer_.size() >= kBufferLimit) write_out();
}

void TranscriptFace::line_ended() {
  buffer_ += '\n';
  if (buffer_.size() >= kBufferLimit) write_out();
}

void TranscriptFace::write_out() {
  if (buffer_.empty()) return;
  write_(buffer_);
  buffer_.clear();
}

void TranscriptFace::child_starting(const Screen&) {
  // The child writes to the same stream: what came before goes first.
  write_out();
  if (keys_) keys_->child_starting();
}

void TranscriptFace::child_ended() {
  if (keys_) keys_->child_ended();
}

KeyPoll TranscriptFace::poll_key() { return keys_ ? keys_->poll_key() : KeyPoll::end(); }

void TranscriptFace::finish(const Screen&) {
  write_out();
  // Standard input may still be a terminal in raw mode.
  leave_raw_mode();
}

}  // namespace torva
