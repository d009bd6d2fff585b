#include "console/keys.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "console/terminal_mode.h"

namespace torva {

namespace {

std::int64_t steady_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

TtyKeySource::TtyKeySource(int fd) : fd_(fd) { enter_raw_mode(fd_); }

TtyKeySource::~TtyKeySource() { release_terminal(); }

void TtyKeySource::child_starting() {
  decoder_.clear();
  leave_raw_mode();
}

void TtyKeySource::child_ended() { enter_raw_mode(fd_); }

void TtyKeySource::read_available() {
  for (;;) {
    struct pollfd p {
      fd_, POLLIN, 0
    };
    int ready = ::poll(&p, 1, 0);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return;
    if (!(p.revents & POLLIN)) {  // hung up, or not readable at all
      ended_ = true;
      return;
    }
    char buffer[256];
    ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (n <= 0) {  // readable but nothing: the line is gone
      ended_ = true;
      return;
    }
    decoder_.feed(std::string_view(buffer, static_cast<size_t>(n)));
    last_input_ms_ = steady_ms();
    if (static_cast<size_t>(n) < sizeof buffer) return;
  }
}

KeyPoll TtyKeySource::poll_key() {
  std::string key;
  if (decoder_.next(key)) return KeyPoll::of(std::move(key));
  if (!ended_) read_available();
  if (decoder_.next(key)) return KeyPoll::of(std::move(key));
  if (decoder_.waiting() && (ended_ || steady_ms() - last_input_ms_ >= kEscapeWaitMs)) {
    decoder_.expire();
    if (decoder_.next(key)) return KeyPoll::of(std::move(key));
  }
  return ended_ ? KeyPoll::end() : KeyPoll::nothing();
}

int StreamKeySource::read_byte(unsigned char& byte) {
  for (;;) {
    struct pollfd p {
      fd_, POLLIN, 0
    };
    int ready = ::poll(&p, 1, 0);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return -1;
    if (ready == 0) return 0;
    if (p.revents & POLLNVAL) return -1;
    // POLLHUP alone still lets a read drain what a closed pipe holds.
    ssize_t n = ::read(fd_, &byte, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return 0;
    return n == 1 ? 1 : -1;
  }
}

int StreamKeySource::next_byte(unsigned char& byte) {
  if (has_held_) {
    byte = held_;
    has_held_ = false;
    return 1;
  }
  if (ended_) return -1;
  const int got = read_byte(byte);
  if (got < 0) ended_ = true;
  return got;
}

void StreamKeySource::take_lf_of_pair() {
  unsigned char peek = 0;
  int more = read_byte(peek);
  if (more < 0) {
    ended_ = true;
  } else if (more == 1) {
    after_cr_ = false;
    if (peek != '\n') {
      held_ = peek;
      has_held_ = true;
    }
  }
}

KeyPoll StreamKeySource::poll_key() {
  for (;;) {
    unsigned char byte = 0;
    const int got = next_byte(byte);
    if (got < 0) return KeyPoll::end();
    if (got == 0) return KeyPoll::nothing();
    std::string key;
    if (!byte_key(byte, after_cr_, key)) continue;  // the LF of a CR LF pair
    // Take the LF of the pair now if it is there, so that a child program
    // started after this Enter does not find it.
    if (after_cr_ && !ended_) take_lf_of_pair();
    return KeyPoll::of(std::move(key));
  }
}

}  // namespace torva
