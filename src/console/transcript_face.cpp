#include "console/transcript_face.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/cp437.h"
#include "base/line_split.h"
#include "console/terminal_mode.h"

namespace torva {

TranscriptFace::Writer descriptor_writer(int fd, int* failure) {
  return [fd, failure](std::string_view bytes) {
    // Once a write has failed, what follows would only leave a hole in the
    // stream, and a full disk would be asked again for every piece.
    if (failure && *failure != 0) return;
    while (!bytes.empty()) {
      ssize_t n = ::write(fd, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        if (failure) *failure = n < 0 ? errno : EIO;
        return;
      }
      bytes.remove_prefix(static_cast<size_t>(n));
    }
  };
}

TranscriptFace::TranscriptFace(Writer write, std::unique_ptr<KeySource> keys, bool on_terminal)
    : write_(std::move(write)), keys_(std::move(keys)), on_terminal_(on_terminal) {}

TranscriptFace::~TranscriptFace() { write_out(); }

// The door traces every line of a long user file through here, so the
// text goes straight into one buffer, without a string built per line.
char* TranscriptFace::make_room(size_t n) {
  write_out();
  if (n > capacity_) {
    // Room beyond the limit, so that what waits goes out at the limit itself.
    capacity_ = std::max(n, 2 * kBufferLimit);
    buffer_.reset(new char[capacity_]);
  }
  return buffer_.get();
}

void TranscriptFace::printed(std::string_view cp437) {
  used_ = static_cast<size_t>(put_cp437_as_utf8(room(3 * cp437.size()), cp437) - buffer_.get());
  if (used_ >= kBufferLimit) write_out();
}

void TranscriptFace::printed_line(std::string_view cp437) {
  char* out = put_cp437_as_utf8(room(3 * cp437.size() + 1), cp437);
  *out++ = '\n';
  used_ = static_cast<size_t>(out - buffer_.get());
  if (used_ >= kBufferLimit) write_out();
}

char* TranscriptFace::put_line(char* out, const char*& p, const char* stop) {
  constexpr size_t kPiece = 4096;
  for (;;) {
    size_t free = capacity_ - static_cast<size_t>(out - buffer_.get());
    if (free < 32) {
      used_ = static_cast<size_t>(out - buffer_.get());
      out = room(kPiece);
      free = capacity_ - used_;
    }
    size_t copied = copy_plain_ascii(out, p, stop, free - 16);
    p += copied;
    out += copied;
    if (p == stop) return out;  // a last line without its end
    const unsigned char c = static_cast<unsigned char>(*p);
    if (ends_line(*p)) {
      p += crlf_at(p, stop) ? 2 : 1;
      return out;
    }
    if (c - 0x20u < 0x5Fu) continue;  // the room ran short, not the text
    for (char g : cp437_glyph(c)) *out++ = g;
    ++p;
  }
}

void TranscriptFace::printed_lines(std::string_view lines, std::string_view head,
                                   std::optional<std::string_view> before) {
  // The same texts lead every line: made UTF-8 once, and copied as a block
  // of fixed size when they are short (the room asked for covers it).
  constexpr size_t kShortLead = 32;
  std::string lead;
  if (before) {
    append_cp437_as_utf8(lead, *before);
    lead += '\n';
  }
  append_cp437_as_utf8(lead, head);
  const size_t lead_size = lead.size();
  const size_t lead_room = std::max(lead_size, kShortLead);
  lead.resize(lead_room);
  // Each line is split off and made UTF-8 in one pass (the figure that needs
  // it is beside copy_plain_ascii): printable ASCII is copied sixteen bytes
  // at a time up to the first other byte, which is a line end, taken by the
  // rule of take_line, or a glyph. A line longer than the buffer is written
  // out in pieces.
  constexpr size_t kPiece = 4096;
  const char* p = lines.data();
  const char* const stop = p + lines.size();
  while (p < stop) {
    char* out = room(lead_room + kPiece);
    if (lead_room == kShortLead) {
      std::memcpy(out, lead.data(), kShortLead);
    } else {
      std::memcpy(out, lead.data(), lead_size);
    }
    out = put_line(out + lead_size, p, stop);
    *out++ = '\n';
    used_ = static_cast<size_t>(out - buffer_.get());
    if (used_ >= kBufferLimit) write_out();
  }
}

void TranscriptFace::line_ended() { printed_line({}); }

void TranscriptFace::write_out() {
  if (used_ == 0) return;
  write_(std::string_view(buffer_.get(), used_));
  used_ = 0;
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
